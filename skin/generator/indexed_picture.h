#pragma once

// A picture reduced to a palette, the form every skin picture is stored in, and the few ways
// of making one. Pictures that must show the same pixels at the same place (a panel's face
// and the window picture beneath it, a lit face and its resting one) are cut from one reduced
// picture rather than reduced again, so equal pixels stay exactly equal.

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <vector>

namespace lendlist::skin {

inline constexpr int kPaletteSize = 64;

struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<QRgb> palette;        // always kPaletteSize entries
    std::vector<std::uint8_t> pixels; // row by row, indexes into palette

    QRgb at(int x, int y) const { return palette[pixels[std::size_t(y) * width + x]]; }
    QImage toImage() const;
};

// Reduces a whole picture. Pixels set in `keyed` become exactly `key` and no other pixel gets
// that colour; pass an empty mask for a picture without a colour key.
IndexedPicture reduce(const QImage& picture, const std::vector<bool>& keyed = {},
                      QRgb key = qRgb(0, 255, 0));

// A rectangle of an already reduced picture, with its palette trimmed to the colours it uses.
IndexedPicture cut(const IndexedPicture& from, const QRect& area);

// `base` with the pixels where `changed` differs from `unchanged` replaced by `changed`'s,
// reduced with whatever palette room `base`'s own colours leave. All other pixels keep
// their exact colour from `base`. The three have the same size.
IndexedPicture relight(const IndexedPicture& base, const QImage& unchanged, const QImage& changed);

} // namespace lendlist::skin
