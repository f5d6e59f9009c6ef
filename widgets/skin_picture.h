#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

#include <functional>

class QImage;
class QSize;

namespace lendlist {

// One picture of the skin, shown as a label shows a pixmap. The skin's pictures are named by
// their GIFs' resource paths under :/skin/ and built in as the rasters the build bakes from
// them. Each is drawn twice: at its size, and as "<name>@2x.gif" at twice its size for screens
// with two device pixels (or more) to a window pixel, where it is shown at the same place and
// size in window pixels and so stays as crisp as at 1x instead of being blown up.
//
// The picture is read when it is first shown or asked for, not when its window is built: of
// the pictures the windows hold, only the main window's background and button strips are on
// the screen at start; the about window, the editor panel and the lit faces wait until needed.
class SkinPicture : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString pictureFile READ pictureFile WRITE setPictureFile)
public:
    explicit SkinPicture(QWidget* parent = nullptr);

    // The 1x drawing's resource path, ":/skin/main/background.gif".
    const QString& pictureFile() const { return mFile; }
    void setPictureFile(const QString& resourcePath);

    // The picture, read now if it has not been: its 2x drawing where the screen has a device
    // pixel ratio of 1.5 or more and a 2x drawing of exactly twice the size exists, else its 1x
    // drawing. Null if the file can't be read.
    QPixmap picture();

    // Draws the picture for a screen of this device pixel ratio from now on. Returns whether
    // the picture it shows changed.
    bool useDevicePixelRatio(qreal devicePixelRatio);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void read();

    QString mFile;
    bool mRead = false;
    qreal mDevicePixelRatio = 0; // 0: the label's own, when it is read
};

// The picture at the resource path (its GIF's, or its raster's) in its 1x drawing, in window
// pixels, in Format_RGB32 (Format_ARGB32 for the icon). Null if the skin has no such picture.
QImage skinImage(const QString& resourcePath);

// Its size, read without drawing it; invalid if the skin has no such picture.
QSize skinPictureSize(const QString& resourcePath);

// The picture at the resource path in the drawing for a screen of that device pixel ratio: its
// 2x drawing where the ratio is 1.5 or more and a 2x drawing of exactly twice the size exists,
// else its 1x drawing. Null if the file can't be read.
QPixmap skinPixmap(const QString& resourcePath, qreal devicePixelRatio);

// Gives every picture of the window the drawing for the device pixel ratio; returns whether
// any picture it shows changed.
bool useSkinPicturesFor(QWidget* window, qreal devicePixelRatio);

// Keeps the window's pictures drawn for the window's own screen: when it is shown, and
// whenever it moves to another screen. `screenChanged` runs after each move to another screen,
// and after a showing that changed pictures, told whether pictures changed.
void keepSkinPicturesSharp(QWidget* window,
                           std::function<void(bool picturesChanged)> screenChanged = {});

} // namespace lendlist
