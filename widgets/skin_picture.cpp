#include "skin_picture.h"

#include "skin/raster/skin_raster.h"

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QResource>
#include <QScreen>
#include <QWindow>

namespace lendlist {

namespace {

// The path of the raster the build baked from the skin's picture at that path: ":/skin/main/
// background.gif" is read from ":/skin/main/background.raster" (a raster's own path names
// itself). Empty if it has no dot.
QString rasterPath(const QString& picturePath)
{
    const qsizetype dot = picturePath.lastIndexOf(u'.');
    return dot < 0 ? QString() : picturePath.left(dot) + QLatin1String(".raster");
}

bool wantsTwoX(qreal devicePixelRatio)
{
    // The rounding policy keeps the ratio whole, so this is 2 or more; a ratio forced in
    // between by the user gets the 2x drawing scaled down, which still beats the 1x one
    // scaled up.
    return devicePixelRatio >= 1.5;
}

} // namespace

QPixmap skinPixmap(const QString& path, qreal devicePixelRatio)
{
    if (wantsTwoX(devicePixelRatio)) {
        QString twoXPath = path;
        twoXPath.insert(path.lastIndexOf(u'.'), QStringLiteral("@2x"));
        const QImage twoX = skinImage(twoXPath);
        if (!twoX.isNull() && twoX.size() == skinPictureSize(path) * 2) {
            QPixmap sharp = QPixmap::fromImage(twoX);
            sharp.setDevicePixelRatio(2);
            return sharp;
        }
    }
    return QPixmap::fromImage(skinImage(path));
}

namespace {

class ScreenRatioFollower : public QObject {
public:
    ScreenRatioFollower(QWidget* window, std::function<void(bool)> screenChanged)
        : QObject(window)
        , mWindow(window)
        , mScreenChanged(std::move(screenChanged))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mWindow && event->type() == QEvent::Show) {
            QWindow* handle = mWindow->windowHandle();
            if (handle && handle != mFollowed) {
                mFollowed = handle;
                connect(handle, &QWindow::screenChanged, this, [this] { follow(true); });
            }
            follow(false);
        }
        return false;
    }

private:
    void follow(bool moved)
    {
        const bool changed = useSkinPicturesFor(mWindow, mWindow->devicePixelRatio());
        if ((changed || moved) && mScreenChanged)
            mScreenChanged(changed);
    }

    QWidget* mWindow;
    std::function<void(bool)> mScreenChanged;
    QPointer<QWindow> mFollowed;
};

} // namespace

SkinPicture::SkinPicture(QWidget* parent)
    : QLabel(parent)
{
}

void SkinPicture::setPictureFile(const QString& resourcePath)
{
    mFile = resourcePath;
    mRead = false;
    clear();
    if (isVisible())
        read();
}

QPixmap SkinPicture::picture()
{
    if (!mRead)
        read();
    return pixmap();
}

bool SkinPicture::useDevicePixelRatio(qreal devicePixelRatio)
{
    mDevicePixelRatio = devicePixelRatio;
    if (!mRead)
        return false; // read at this ratio when it is needed
    const QPixmap shown = pixmap();
    if (shown.isNull() || (shown.devicePixelRatio() >= 1.5) == wantsTwoX(devicePixelRatio))
        return false;
    const QPixmap picture = skinPixmap(mFile, devicePixelRatio);
    if (picture.isNull() || picture.devicePixelRatio() == shown.devicePixelRatio())
        return false; // no drawing for that ratio: the picture stays as it is
    setPixmap(picture);
    return true;
}

void SkinPicture::showEvent(QShowEvent* event)
{
    if (!mRead)
        read();
    QLabel::showEvent(event);
}

void SkinPicture::read()
{
    mRead = true;
    const qreal ratio = mDevicePixelRatio > 0 ? mDevicePixelRatio : devicePixelRatio();
    setPixmap(skinPixmap(mFile, ratio));
}

QImage skinImage(const QString& resourcePath)
{
    const QResource raster(rasterPath(resourcePath));
    if (!raster.isValid())
        return {};
    // Built in unpacked, the raster is bytes of the program itself, which last as long as it
    // runs.
    if (raster.compressionAlgorithm() == QResource::NoCompression)
        return decodeLastingSkinRaster(
            QByteArrayView(reinterpret_cast<const char*>(raster.data()), raster.size()));
    return decodeSkinRaster(raster.uncompressedData());
}

QSize skinPictureSize(const QString& resourcePath)
{
    const QResource raster(rasterPath(resourcePath));
    return raster.isValid() ? skinRasterSize(raster.uncompressedData()) : QSize();
}

bool useSkinPicturesFor(QWidget* window, qreal devicePixelRatio)
{
    bool changed = false;
    for (SkinPicture* picture : window->findChildren<SkinPicture*>())
        if (picture->window() == window)
            changed = picture->useDevicePixelRatio(devicePixelRatio) || changed;
    return changed;
}

void keepSkinPicturesSharp(QWidget* window, std::function<void(bool)> screenChanged)
{
    new ScreenRatioFollower(window, std::move(screenChanged));
}

} // namespace lendlist
