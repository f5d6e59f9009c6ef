#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

// A skin raster: a picture as the program shows it, with nothing left to decode. The build
// bakes every picture of the skin into one: through Qt's image readers, the main window's
// background alone took some 3 ms of the start and loading the readers' plugins about 2 ms
// more, and the window icon as much again right after the first frame.
//
// The bytes, numbers little-endian: "SKR1", width and height (16 bits each), the number of
// colours in the palette (16 bits), two zero bytes. With a palette (an opaque picture of at
// most 256 colours) each colour follows as 0x00RRGGBB (32 bits), then one colour index a pixel,
// row after row. Without one (0 colours), each pixel follows as 0xAARRGGBB (32 bits).

// The raster of the picture: its palette form where that keeps every pixel, else the other.
// Empty for a null picture or one wider or higher than 65535 pixels.
QByteArray encodeSkinRaster(const QImage& picture);

// The picture, in Format_RGB32 from a palette, else in Format_ARGB32; null unless the bytes are
// a whole, well-formed raster.
QImage decodeSkinRaster(QByteArrayView raster);

// The picture's size from the raster's header alone; invalid unless the header is one.
QSize skinRasterSize(QByteArrayView raster);
