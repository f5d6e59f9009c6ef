#pragma once

class QString;
class QWidget;

// On a screen with two device pixels to a window pixel (or more), gives every picture of the
// window its drawing at twice the size, shown at the same place and size in window pixels, so
// that the skin stays as crisp as at 1x instead of being blown up. At 1x it changes nothing.
//
// Each picture label is named after its file: label Image5 of the skin folder "main" shows
// :/skin/main/Image5.gif, whose 2x drawing is :/skin/main/Image5@2x.gif. A label without a 2x
// drawing of exactly twice its picture's size keeps its picture.
void useHiDpiPictures(QWidget* window, const QString& skinFolder);
