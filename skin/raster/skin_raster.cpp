/*
 * Encodes a QImage into the skin raster bytes and decodes them back. encodeSkinRaster tries
 * paletteForm for the Smallest form and falls back to directForm; both write the same 12-byte
 * header through header(). Every decode goes through bodyOf, which checks the header and the exact
 * total length before decodePalette or decodeDirect reads a byte. decodeLastingSkinRaster can
 * instead build an image over the raster's own bytes, and skinRasterSize reads the header alone.
 */
#include "skin_raster.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace lendlist {

namespace {

constexpr char kMagic[4] = {'S', 'K', 'R', '1'};
// Four magic bytes, three 16-bit numbers, the form byte and a zero byte: 4 + 6 + 1 + 1.
constexpr qsizetype kHeaderSize = 12;
constexpr int kMostColours = 256;

// The form byte of an opaque picture's pixels, each 0xFFRRGGBB.
constexpr uchar kOpaquePixels = 1;

struct Header {
    int width = 0;
    int height = 0;
    int colours = 0; // 0: no palette
    bool opaquePixels = false;
};

// Accepts only form 0, or form 1 with no palette, and a zero last byte. A zero width or height, or
// more than 256 colours, fails.
bool readHeader(QByteArrayView raster, Header& header)
{
    if (raster.size() < kHeaderSize || std::memcmp(raster.data(), kMagic, sizeof kMagic) != 0)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(raster.data());
    header.width = qFromLittleEndian<quint16>(bytes + 4);
    header.height = qFromLittleEndian<quint16>(bytes + 6);
    header.colours = qFromLittleEndian<quint16>(bytes + 8);
    header.opaquePixels = bytes[10] == kOpaquePixels;
    return header.width > 0 && header.height > 0 && header.colours <= kMostColours &&
           (bytes[10] == 0 || (header.opaquePixels && header.colours == 0)) && bytes[11] == 0;
}

// Sizes are cut to 16 bits, so callers must keep them within 65535 (encodeSkinRaster checks). The
// last header byte keeps its zero from the fill.
QByteArray header(QSize size, qsizetype colours, uchar form = 0)
{
    QByteArray bytes(kHeaderSize, '\0');
    auto* at = reinterpret_cast<uchar*>(bytes.data());
    std::memcpy(at, kMagic, sizeof kMagic);
    qToLittleEndian<quint16>(static_cast<quint16>(size.width()), at + 4);
    qToLittleEndian<quint16>(static_cast<quint16>(size.height()), at + 6);
    qToLittleEndian<quint16>(static_cast<quint16>(colours), at + 8);
    at[10] = form;
    return bytes;
}

// Each value is stored low byte first, so 0xFF112233 becomes 33 22 11 FF.
QByteArray words(const QRgb* values, qsizetype count)
{
    QByteArray bytes(4 * count, '\0');
    for (qsizetype i = 0; i < count; ++i)
        qToLittleEndian<quint32>(values[i], bytes.data() + 4 * i);
    return bytes;
}

// Empty if the picture has alpha or over 256 colours.
QByteArray paletteForm(const QImage& picture)
{
    if (picture.hasAlphaChannel())
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::unordered_map<QRgb, uchar> indexOf;
    QList<QRgb> colours;
    QByteArray pixels;
    pixels.reserve(qsizetype{rgb.width()} * rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // Alpha is dropped so that entries are 0x00RRGGBB; decodePalette puts 0xFF back.
            const QRgb colour = row[x] & 0xffffff;
            auto found = indexOf.find(colour);
            if (found == indexOf.end()) {
                // Checked before adding, so indices run 0..255 and fit a uchar. The 257th distinct
                // colour abandons the palette form.
                if (colours.size() == kMostColours)
                    return {};
                // Indices follow first appearance: a 2x1 picture of red, red gives one colour and
                // 12 + 4 + 2 = 18 bytes.
                found = indexOf.emplace(colour, static_cast<uchar>(colours.size())).first;
                colours.append(colour);
            }
            pixels.append(static_cast<char>(found->second));
        }
    }
    return header(rgb.size(), colours.size()) + words(colours.constData(), colours.size()) + pixels;
}

QByteArray directForm(const QImage& picture)
{
    // An RGB32 image's words already carry alpha 0xFF, which is what form 1 records. Either way
    // the size is 12 + 4 × width × height.
    const bool opaque = !picture.hasAlphaChannel();
    const QImage argb =
        picture.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    QByteArray bytes = header(argb.size(), 0, opaque ? kOpaquePixels : 0);
    for (int y = 0; y < argb.height(); ++y)
        bytes += words(reinterpret_cast<const QRgb*>(argb.constScanLine(y)), argb.width());
    return bytes;
}

QImage decodePalette(const Header& header, const uchar* body)
{
    // Indices past the palette read opaque black here and fail the check after the loop, which
    // keeps the loop free of branches.
    std::array<QRgb, kMostColours> table;
    table.fill(0xff000000);
    for (int i = 0; i < header.colours; ++i)
        table[i] = 0xff000000 | qFromLittleEndian<quint32>(body + 4 * i);

    // A null image here means it could not be allocated.
    QImage picture(header.width, header.height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const uchar* index = body + 4 * header.colours;
    // With 3 colours, an index byte of 5 leaves highest at 5, which is 3 or more, so the decode
    // yields null.
    uchar highest = 0;
    for (int y = 0; y < header.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < header.width; ++x, ++index) {
            row[x] = table[*index];
            highest = std::max(highest, *index);
        }
    }
    if (highest >= header.colours)
        return {};
    return picture;
}

QImage decodeDirect(const Header& header, const uchar* body)
{
    const QImage::Format format =
        header.opaquePixels ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    // Forces alpha to 0xFF for form 1 whatever the stored word says; form 0 keeps the stored
    // alpha.
    const QRgb opaque = header.opaquePixels ? 0xff000000 : 0;
    QImage picture(header.width, header.height, format);
    if (picture.isNull())
        return {};
    for (int y = 0; y < header.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < header.width; ++x, body += 4)
            row[x] = qFromLittleEndian<quint32>(body) | opaque;
    }
    return picture;
}

// What follows the header of a whole, well-formed raster (its palette and pixels), or null.
const uchar* bodyOf(QByteArrayView raster, Header& header)
{
    if (!readHeader(raster, header))
        return nullptr;
    // Computed in qsizetype: 65535 × 65535 does not fit an int.
    const qsizetype pixels = qsizetype{header.width} * header.height;
    // Two colours on a 3x2 picture give 8 + 6 = 14 body bytes; without a palette, 24.
    const qsizetype bodySize =
        header.colours == 0 ? 4 * pixels : 4 * qsizetype{header.colours} + pixels;
    if (raster.size() != kHeaderSize + bodySize)
        return nullptr;
    return reinterpret_cast<const uchar*>(raster.data()) + kHeaderSize;
}

} // namespace

QByteArray encodeSkinRaster(const QImage& picture, SkinRasterForm form)
{
    // Width and height are stored in 16 bits each.
    if (picture.isNull() || picture.width() > 0xffff || picture.height() > 0xffff)
        return {};
    const QByteArray palette =
        form == SkinRasterForm::Smallest ? paletteForm(picture) : QByteArray();
    // The palette is empty for AsShown, and for a picture with alpha or over 256 colours, so the
    // direct form is the fallback.
    return palette.isEmpty() ? directForm(picture) : palette;
}

QImage decodeSkinRaster(QByteArrayView raster)
{
    Header header;
    const uchar* body = bodyOf(raster, header);
    if (body == nullptr)
        return {};
    return header.colours == 0 ? decodeDirect(header, body) : decodePalette(header, body);
}

QImage decodeLastingSkinRaster(QByteArrayView raster)
{
    Header header;
    // The image made from a const pointer uses the raster's bytes without copying them, which is
    // why they must outlast it. Qt needs that data on a 32-bit boundary, hence the alignment
    // check.
    const uchar* body = bodyOf(raster, header);
    // The words are little-endian, as an image's are in memory on such a machine; an image
    // made over them reads each as one 32-bit load.
    if (body != nullptr && header.opaquePixels && Q_BYTE_ORDER == Q_LITTLE_ENDIAN &&
        reinterpret_cast<quintptr>(body) % 4 == 0)
        return QImage(body, header.width, header.height, 4 * qsizetype{header.width},
                      QImage::Format_RGB32);
    return decodeSkinRaster(raster);
}

// Checks no length beyond the header, so a raster cut short after its header still yields a size.
QSize skinRasterSize(QByteArrayView raster)
{
    Header header;
    if (!readHeader(raster, header))
        return {};
    return QSize(header.width, header.height);
}

} // namespace lendlist
