#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

// A skin raster: a picture of at most 256 opaque colours kept as its palette and one byte a
// pixel. The build bakes every GIF of the skin into one, so that the program shows its
// pictures without decoding them: through Qt's GIF reader the main window's background alone
// took some 3 ms of the start, and loading the reader's plugin about 2 ms more.
//
// The bytes, numbers little-endian: "SKR1", width and height (16 bits each), the number of
// colours (16 bits), two zero bytes, each colour as 0x00RRGGBB (32 bits), then one colour index
// a pixel, row after row.

// The raster of an opaque picture of at most 256 colours; empty for any other picture.
QByteArray encodeSkinRaster(const QImage& picture);

// The picture in Format_RGB32; null unless the bytes are a whole, well-formed raster.
QImage decodeSkinRaster(QByteArrayView raster);

// The picture's size from the raster's header alone; invalid unless the header is one.
QSize skinRasterSize(QByteArrayView raster);
