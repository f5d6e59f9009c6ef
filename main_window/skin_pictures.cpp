#include "skin_pictures.h"

#include "gif_picture.h"

#include <QEvent>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QResource>
#include <QString>
#include <QWidget>
#include <QScreen>
#include <QWindow>

namespace {

bool wantsTwoX(qreal devicePixelRatio)
{
    // The rounding policy keeps the ratio whole, so this is 2 or more; a ratio forced in
    // between by the user gets the 2x drawing scaled down, which still beats the 1x one
    // scaled up.
    return devicePixelRatio >= 1.5;
}

// The file's bytes where the program holds them: the skin is built in uncompressed, so this
// copies nothing.
QByteArray resourceBytes(const QString& path)
{
    return QResource(path).uncompressedData();
}

QPixmap pictureAt(const QString& path, qreal devicePixelRatio)
{
    const QByteArray oneX = resourceBytes(path);
    if (wantsTwoX(devicePixelRatio)) {
        QString twoXPath = path;
        twoXPath.insert(path.lastIndexOf(u'.'), QStringLiteral("@2x"));
        const QByteArray twoX = resourceBytes(twoXPath);
        if (!twoX.isEmpty() && gifPictureSize(twoX) == gifPictureSize(oneX) * 2) {
            QPixmap sharp = QPixmap::fromImage(decodeGifPicture(twoX));
            if (!sharp.isNull()) {
                sharp.setDevicePixelRatio(2);
                return sharp;
            }
        }
    }
    return QPixmap::fromImage(decodeGifPicture(oneX));
}

// Follows the window's screen once the window exists on one.
class ScreenRatioFollower : public QObject {
public:
    ScreenRatioFollower(QWidget* window, const QString& skinFolder, std::function<void()> switched)
        : QObject(window)
        , mWindow(window)
        , mSkinFolder(skinFolder)
        , mSwitched(std::move(switched))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mWindow && event->type() == QEvent::Show) {
            QWindow* handle = mWindow->windowHandle();
            if (handle && handle != mFollowed) {
                mFollowed = handle;
                connect(handle, &QWindow::screenChanged, this, &ScreenRatioFollower::follow);
            }
            follow();
        }
        return false;
    }

private:
    void follow()
    {
        if (useSkinPicturesFor(mWindow, mSkinFolder, mWindow->devicePixelRatio()) && mSwitched)
            mSwitched();
    }

    QWidget* mWindow;
    QString mSkinFolder;
    std::function<void()> mSwitched;
    QPointer<QWindow> mFollowed;
};

} // namespace

QPixmap skinPicture(const char* resourcePath)
{
    return pictureAt(QString::fromLatin1(resourcePath), qApp->devicePixelRatio());
}

QImage skinImage(const QString& resourcePath)
{
    return decodeGifPicture(resourceBytes(resourcePath));
}

bool useSkinPicturesFor(QWidget* window, const QString& skinFolder, qreal devicePixelRatio)
{
    bool changed = false;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QPixmap current = label->pixmap();
        if (current.isNull())
            continue;
        const qreal wanted = wantsTwoX(devicePixelRatio) ? 2 : 1;
        if (current.devicePixelRatio() == wanted)
            continue;
        const QPixmap picture = pictureAt(
            QStringLiteral(":/skin/%1/%2.gif").arg(skinFolder, label->objectName()),
            devicePixelRatio);
        if (picture.isNull() || picture.devicePixelRatio() == current.devicePixelRatio())
            continue; // no drawing at that ratio: the picture stays as it is
        label->setPixmap(picture);
        changed = true;
    }
    return changed;
}

void keepSkinPicturesSharp(QWidget* window, const QString& skinFolder,
                           std::function<void()> switched)
{
    new ScreenRatioFollower(window, skinFolder, std::move(switched));
}
