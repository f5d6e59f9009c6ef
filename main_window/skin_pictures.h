#pragma once

#include <QtGlobal>

#include <functional>

class QImage;
class QPixmap;
class QString;
class QWidget;

// The skin's pictures are GIF files built in under :/skin/<folder>/, each drawn twice: at its
// size, and as "<name>@2x.gif" at twice its size for screens with two device pixels (or more)
// to a window pixel, where it is shown at the same place and size in window pixels and so stays
// as crisp as at 1x instead of being blown up. Each picture label of a window is named after its
// file: label Image5 of the folder "main" shows :/skin/main/Image5.gif.

// The picture at the resource path, in the drawing the screens call for: its 2x drawing where
// the highest device pixel ratio among the screens is 1.5 or more and a 2x drawing of exactly
// twice the size exists, else its 1x drawing. Null if it can't be read. The windows' .ui files
// name this as their pixmap function, so every picture is decoded once, by our own decoder.
QPixmap skinPicture(const char* resourcePath);

// The picture at the resource path in its 1x drawing, in window pixels.
QImage skinImage(const QString& resourcePath);

// Gives every picture label of the window the drawing that suits the device pixel ratio, and
// returns whether any changed. Labels without a picture, or whose picture already suits, are
// left alone.
bool useSkinPicturesFor(QWidget* window, const QString& skinFolder, qreal devicePixelRatio);

// Keeps the window's pictures in the drawing its own screen calls for: when it is shown, and
// whenever it moves to a screen with another ratio. `switched` runs after pictures changed.
void keepSkinPicturesSharp(QWidget* window, const QString& skinFolder,
                           std::function<void()> switched = {});
