#include "skin_raster.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

constexpr char kMagic[4] = {'S', 'K', 'R', '1'};
constexpr qsizetype kHeaderSize = 12;
constexpr int kMostColours = 256;

struct Header {
    int width = 0;
    int height = 0;
    int colours = 0;
};

bool readHeader(QByteArrayView raster, Header& header)
{
    if (raster.size() < kHeaderSize || std::memcmp(raster.data(), kMagic, sizeof kMagic) != 0)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(raster.data());
    header.width = qFromLittleEndian<quint16>(bytes + 4);
    header.height = qFromLittleEndian<quint16>(bytes + 6);
    header.colours = qFromLittleEndian<quint16>(bytes + 8);
    return header.width > 0 && header.height > 0 && header.colours > 0 &&
           header.colours <= kMostColours && bytes[10] == 0 && bytes[11] == 0;
}

} // namespace

QByteArray encodeSkinRaster(const QImage& picture)
{
    if (picture.isNull() || picture.hasAlphaChannel() || picture.width() > 0xffff ||
        picture.height() > 0xffff)
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);

    std::unordered_map<QRgb, uchar> indexOf;
    QList<QRgb> colours;
    QByteArray pixels;
    pixels.reserve(qsizetype{rgb.width()} * rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb colour = row[x] & 0xffffff;
            auto found = indexOf.find(colour);
            if (found == indexOf.end()) {
                if (colours.size() == kMostColours)
                    return {};
                found = indexOf.emplace(colour, static_cast<uchar>(colours.size())).first;
                colours.append(colour);
            }
            pixels.append(static_cast<char>(found->second));
        }
    }

    QByteArray raster(kHeaderSize + 4 * colours.size(), '\0');
    auto* bytes = reinterpret_cast<uchar*>(raster.data());
    std::memcpy(bytes, kMagic, sizeof kMagic);
    qToLittleEndian<quint16>(static_cast<quint16>(rgb.width()), bytes + 4);
    qToLittleEndian<quint16>(static_cast<quint16>(rgb.height()), bytes + 6);
    qToLittleEndian<quint16>(static_cast<quint16>(colours.size()), bytes + 8);
    for (qsizetype i = 0; i < colours.size(); ++i)
        qToLittleEndian<quint32>(colours[i], bytes + kHeaderSize + 4 * i);
    return raster + pixels;
}

QImage decodeSkinRaster(QByteArrayView raster)
{
    Header header;
    if (!readHeader(raster, header))
        return {};
    const qsizetype tableSize = 4 * qsizetype{header.colours};
    if (raster.size() != kHeaderSize + tableSize + qsizetype{header.width} * header.height)
        return {};

    const auto* bytes = reinterpret_cast<const uchar*>(raster.data());
    // Indices past the palette read opaque black here and fail the check after the loop, which
    // keeps the loop free of branches.
    std::array<QRgb, kMostColours> table;
    table.fill(0xff000000);
    for (int i = 0; i < header.colours; ++i)
        table[i] = 0xff000000 | qFromLittleEndian<quint32>(bytes + kHeaderSize + 4 * i);

    QImage picture(header.width, header.height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const uchar* index = bytes + kHeaderSize + tableSize;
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

QSize skinRasterSize(QByteArrayView raster)
{
    Header header;
    if (!readHeader(raster, header))
        return {};
    return QSize(header.width, header.height);
}
