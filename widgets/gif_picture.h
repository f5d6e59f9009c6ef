#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

// Reads the skin's pictures: the first picture of a GIF file, as a 32-bit image (RGB32). It is
// a small decoder of our own because the main window's background is decoded at every start,
// before the first frame: Qt's GIF plugin spends about a hundred instructions on a pixel and
// must be looked up and loaded among the image plugins first, while this one spends about
// thirty. Transparency and animation are ignored, as the skin uses neither.
//
// Returns a null image for data that is not a whole GIF picture: a damaged file shows as a
// missing picture rather than as a partly drawn one.
QImage decodeGifPicture(QByteArrayView gif);

// The size of the GIF's logical screen, read from its header alone; empty if it is no GIF.
QSize gifPictureSize(QByteArrayView gif);
