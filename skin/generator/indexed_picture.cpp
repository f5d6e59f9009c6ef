/*
 * Turns full-colour pictures into 64-colour indexed ones with libimagequant. reduce quantizes a
 * whole picture and pins the colour key to the keyed pixels alone. cut and relight derive new
 * pictures from an already reduced one, so pixels they share keep identical colours. Every public
 * path ends in padPalette, which makes the palette exactly kPaletteSize long or throws. LiqDeleter
 * gives each libimagequant handle type its matching destroy call, so LiqPtr releases handles on
 * the early throws too.
 */
#include "indexed_picture.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>

namespace lendlist::skin {

namespace {

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
    void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
};
template <typename T> using LiqPtr = std::unique_ptr<T, LiqDeleter>;

LiqPtr<liq_attr> makeAttributes(int colours)
{
    LiqPtr<liq_attr> attr(liq_attr_create());
    liq_set_max_colors(attr.get(), colours);
    // Speed 1 is libimagequant's slowest and most thorough setting.
    liq_set_speed(attr.get(), 1);
    return attr;
}

int distance(QRgb a, QRgb b)
{
    // Weighted as the eye weighs the channels; good enough to pick the nearest of 64.
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    // For example, (10, 20, 30) against black gives 3*100 + 4*400 + 2*900 = 3700.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Searches the first usable entries linearly and skips any whose RGB equals avoid. Ties keep the
// lower index, and the result is -1 only when every entry is skipped. The target is clamped
// because dithering error can push a channel below 0 or above 255.
int nearest(const std::vector<QRgb>& palette, int usable, int r, int g, int b, QRgb avoid)
{
    const QRgb wanted = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < usable; ++i) {
        if ((palette[i] & 0xffffff) == (avoid & 0xffffff))
            continue;
        const int d = distance(palette[i], wanted);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Fills the palette up to its fixed size with colours that no pixel uses, so every picture
// carries a table of the same length. The fillers are greys not already present.
void padPalette(std::vector<QRgb>& palette, QRgb avoid)
{
    // Greys are tried from 0 upwards and added only if neither present nor the avoided colour. For
    // example, a 61-entry palette lacking greys 0, 1 and 2 gets those three appended. Below
    // kPaletteSize there are always enough free greys, so the throw is reached only by a palette
    // that already had more entries.
    for (int grey = 0; int(palette.size()) < kPaletteSize && grey < 256; ++grey) {
        const QRgb filler = qRgb(grey, grey, grey);
        if (filler != avoid && std::find(palette.begin(), palette.end(), filler) == palette.end())
            palette.push_back(filler);
    }
    if (int(palette.size()) != kPaletteSize)
        throw std::runtime_error("palette overflow");
}

std::vector<QRgb> paletteOf(liq_result* result)
{
    // Alpha is dropped, and entries keep libimagequant's order, which is what the remapped pixel
    // indexes refer to.
    const liq_palette* liqPalette = liq_get_palette(result);
    std::vector<QRgb> palette;
    for (unsigned i = 0; i < liqPalette->count; ++i) {
        const liq_color c = liqPalette->entries[i];
        palette.push_back(qRgb(c.r, c.g, c.b));
    }
    return palette;
}

} // namespace

QImage IndexedPicture::toImage() const
{
    // Built pixel by pixel through at(); RGB32 ignores the palette entries' alpha.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, at(x, y));
    return image;
}

IndexedPicture reduce(const QImage& picture, const std::vector<bool>& keyed, QRgb key)
{
    // libimagequant reads RGBA bytes, and rgba stays in scope until after the remap because the
    // liq image reads its bits.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width();
    const int h = rgba.height();
    const bool hasKey = !keyed.empty();

    auto attr = makeAttributes(kPaletteSize);
    LiqPtr<liq_image> image(liq_image_create_rgba(attr.get(), rgba.constBits(), w, h, 0));
    // A fixed colour guarantees the key one of the palette entries, however few pixels use it.
    if (hasKey)
        liq_image_add_fixed_color(image.get(),
                                  liq_color{std::uint8_t(qRed(key)), std::uint8_t(qGreen(key)),
                                            std::uint8_t(qBlue(key)), 255});
    liq_result* rawResult = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK)
        throw std::runtime_error("palette reduction failed");
    LiqPtr<liq_result> result(rawResult);
    // The dithering level is set on the result before the remap, because the remap is where
    // dithering happens.
    liq_set_dithering_level(result.get(), 1.0f);

    IndexedPicture out;
    out.width = w;
    out.height = h;
    out.pixels.resize(std::size_t(w) * h);
    liq_write_remapped_image(result.get(), image.get(), out.pixels.data(), out.pixels.size());
    out.palette = paletteOf(result.get());
    const int usable = int(out.palette.size());

    // The key colour belongs to the keyed pixels alone, and every one of them gets it exactly,
    // whatever the dithering did at the edge.
    int keyIndex = -1;
    for (int i = 0; i < usable; ++i)
        if ((out.palette[i] & 0xffffff) == (key & 0xffffff))
            keyIndex = i;
    if (hasKey && keyIndex < 0)
        throw std::runtime_error("key colour lost in reduction");
    // Keyed pixels get keyIndex whatever the remap chose. An unkeyed pixel that the remap gave the
    // key is replaced by the nearest other colour to its own source colour, without dithering.
    // Without a key, keyIndex is -1, which no uint8 index equals, so nothing is replaced.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            if (hasKey && keyed[i]) {
                out.pixels[i] = std::uint8_t(keyIndex);
            } else if (out.pixels[i] == keyIndex) {
                const QRgb source = picture.pixel(x, y);
                out.pixels[i] = std::uint8_t(
                    nearest(out.palette, usable, qRed(source), qGreen(source), qBlue(source), key));
            }
        }
    }
    padPalette(out.palette, key);
    return out;
}

IndexedPicture cut(const IndexedPicture& from, const QRect& area)
{
    // The first pass marks each old index used inside area; the second hands out new indexes in
    // ascending old order. An area using old entries 3 and 17 ends with them as 0 and 1. area must
    // lie within from, since both loops index from.pixels directly.
    std::array<int, 256> remap;
    remap.fill(-1);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            remap[from.pixels[std::size_t(y) * from.width + x]] = 0;

    IndexedPicture out;
    out.width = area.width();
    out.height = area.height();
    for (int i = 0; i < 256; ++i) {
        if (remap[i] >= 0) {
            remap[i] = int(out.palette.size());
            out.palette.push_back(from.palette[i]);
        }
    }
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            out.pixels.push_back(std::uint8_t(remap[from.pixels[std::size_t(y) * from.width + x]]));
    // Fillers avoid lime, so the default key colour never appears as padding.
    padPalette(out.palette, qRgb(0, 255, 0));
    return out;
}

IndexedPicture relight(const IndexedPicture& base, const QImage& unchanged, const QImage& changed)
{
    // A pixel is lit when changed's RGB differs from unchanged's. Lit colours are counted, and the
    // sorted std::map feeds them to the histogram in a fixed order. Unlit pixels mark the base
    // indexes they need.
    const int w = base.width;
    const int h = base.height;
    std::vector<bool> lit(std::size_t(w) * h);
    std::map<QRgb, unsigned> faceColours;
    std::array<bool, 256> baseUsed{};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            const QRgb now = changed.pixel(x, y) & 0xffffff;
            lit[i] = (unchanged.pixel(x, y) & 0xffffff) != now;
            if (lit[i])
                ++faceColours[now];
            else
                baseUsed[base.pixels[i]] = true;
        }
    }

    IndexedPicture out;
    out.width = w;
    out.height = h;
    std::array<int, 256> baseToOut;
    baseToOut.fill(-1);
    // Base colours still in use come first, in base order. With 40 of them, room is 24, and fewer
    // than 8 free entries throws.
    for (int i = 0; i < kPaletteSize; ++i) {
        if (baseUsed[i]) {
            baseToOut[i] = int(out.palette.size());
            out.palette.push_back(base.palette[i]);
        }
    }
    const int room = kPaletteSize - int(out.palette.size());
    if (room < 8)
        throw std::runtime_error("no palette room left for a lit face");

    // Only the lit colours, weighted by their counts, are quantized into at most room colours.
    // Lime and colours already present are dropped, so the total stays within kPaletteSize.
    if (!faceColours.empty()) {
        auto attr = makeAttributes(room);
        LiqPtr<liq_histogram> histogram(liq_histogram_create(attr.get()));
        std::vector<liq_histogram_entry> entries;
        for (const auto& [colour, count] : faceColours)
            entries.push_back({liq_color{std::uint8_t(qRed(colour)), std::uint8_t(qGreen(colour)),
                                         std::uint8_t(qBlue(colour)), 255},
                               count});
        liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(), int(entries.size()),
                                 0);
        liq_result* rawResult = nullptr;
        if (liq_histogram_quantize(histogram.get(), attr.get(), &rawResult) != LIQ_OK)
            throw std::runtime_error("palette reduction of a lit face failed");
        LiqPtr<liq_result> result(rawResult);
        for (const QRgb colour : paletteOf(result.get()))
            if (colour != qRgb(0, 255, 0) &&
                std::find(out.palette.begin(), out.palette.end(), colour) == out.palette.end())
                out.palette.push_back(colour);
    }
    const int usable = int(out.palette.size());

    // Floyd-Steinberg over the lit pixels only, in alternating directions; error never leaks
    // onto the pixels that must keep the resting picture's colour.
    out.pixels.resize(std::size_t(w) * h);
    std::vector<std::array<float, 3>> error(std::size_t(w) * h, {0, 0, 0});
    for (int y = 0; y < h; ++y) {
        // Even rows run left to right and odd rows right to left; ahead below follows that
        // direction.
        const bool forward = y % 2 == 0;
        for (int step = 0; step < w; ++step) {
            const int x = forward ? step : w - 1 - step;
            const std::size_t i = std::size_t(y) * w + x;
            // Unlit pixels take their base colour through the index map, exactly and with no error
            // added.
            if (!lit[i]) {
                out.pixels[i] = std::uint8_t(baseToOut[base.pixels[i]]);
                continue;
            }
            const QRgb source = changed.pixel(x, y);
            const float r = qRed(source) + error[i][0];
            const float g = qGreen(source) + error[i][1];
            const float b = qBlue(source) + error[i][2];
            const int index = nearest(out.palette, usable, int(r + 0.5f), int(g + 0.5f),
                                      int(b + 0.5f), qRgb(0, 255, 0));
            out.pixels[i] = std::uint8_t(index);
            const QRgb got = out.palette[index];
            // Only 85% of the quantization error is passed on to neighbours.
            const float er[3] = {(r - qRed(got)) * 0.85f, (g - qGreen(got)) * 0.85f,
                                 (b - qBlue(got)) * 0.85f};
            const int ahead = forward ? 1 : -1;
            auto spread = [&](int dx, int dy, float weight) {
                const int nx = x + dx;
                const int ny = y + dy;
                // There is no ny < 0 test because dy is never negative. A neighbour that is
                // outside or unlit gets nothing, and its share of the error is dropped rather than
                // given to others.
                if (nx < 0 || nx >= w || ny >= h)
                    return;
                const std::size_t n = std::size_t(ny) * w + nx;
                if (!lit[n])
                    return;
                for (int c = 0; c < 3; ++c)
                    error[n][c] += er[c] * weight;
            };
            // The 7, 3, 5 and 1 sixteenths go ahead, behind-below, below and ahead-below, with
            // ahead flipped on reversed rows.
            spread(ahead, 0, 7 / 16.f);
            spread(-ahead, 1, 3 / 16.f);
            spread(0, 1, 5 / 16.f);
            spread(ahead, 1, 1 / 16.f);
        }
    }
    padPalette(out.palette, qRgb(0, 255, 0));
    return out;
}

} // namespace lendlist::skin
