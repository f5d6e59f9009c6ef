#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace lendlist {

// A skin raster: a picture as the program shows it, with nothing left to decode. The build
// bakes every picture of the skin into one, so that the start neither loads Qt's image readers
// nor decodes a GIF (docs/performance-notes.md has the figures).
//
// The bytes, numbers little-endian: "SKR1", width and height (16 bits each), the number of
// colours in the palette (16 bits), the form (one byte) and a zero byte. With a palette (an
// opaque picture of at most 256 colours, form 0) each colour follows as 0x00RRGGBB (32 bits),
// then one colour index a pixel, row after row. Without one (0 colours), each pixel follows as
// 0xAARRGGBB (32 bits): form 0 for a picture with alpha, form 1 for an opaque one, whose pixels
// are then 0xFFRRGGBB, the words of a Format_RGB32 image.

enum class SkinRasterForm {
    Smallest, // the palette form where that keeps every pixel
    AsShown,  // the pixels as the screen takes them, to show without decoding or copying
};

// The raster of the picture in that form (a picture with alpha, or of more than 256 colours,
// always gets its pixels). Empty for a null picture or one wider or higher than 65535 pixels.
QByteArray encodeSkinRaster(const QImage& picture, SkinRasterForm form = SkinRasterForm::Smallest);

// The picture, in Format_RGB32 when opaque, else in Format_ARGB32; null unless the bytes are a
// whole, well-formed raster. The picture has its own copy of the pixels.
QImage decodeSkinRaster(QByteArrayView raster);

// The same, for bytes that last as long as the program does (a resource built in unpacked): an
// opaque picture in the as-shown form, on a 4-byte boundary, is shown straight from them, the
// image's pixels being those bytes. Anything else is decoded as above.
QImage decodeLastingSkinRaster(QByteArrayView raster);

// The picture's size from the raster's header alone; invalid unless the header is one.
QSize skinRasterSize(QByteArrayView raster);

} // namespace lendlist
