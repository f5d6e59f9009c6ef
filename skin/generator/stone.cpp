/*
 * Generates the stone as a pure function of field position. Each device pixel is mapped back to
 * its logical centre in one shared field and coloured from noise layers: cloud, rust stain, long
 * veins and hair veins, plus grain and glints. hashUnit hashes lattice points, valueNoise
 * interpolates them and fractalNoise sums octaves. The same coordinates and seed therefore always
 * give the same colour.
 */
#include "stone.h"

#include <algorithm>
#include <cmath>

namespace lendlist::skin {

namespace {

std::uint32_t mix(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

// 6t^5 - 15t^4 + 10t^3 runs from 0 to 1 with flat first and second derivatives at both ends, so no
// creases show along lattice lines.
double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double valueNoise(double x, double y, std::uint32_t seed)
{
    // floor keeps negative coordinates in the right cell: -0.25 lies in cell -1 at t = 0.75. The
    // result interpolates the four corner hashes along x on rows iy and iy + 1, then between those
    // rows along y.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = std::int64_t(fx);
    const auto iy = std::int64_t(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double a = hashUnit(ix, iy, seed);
    const double b = hashUnit(ix + 1, iy, seed);
    const double c = hashUnit(ix, iy + 1, seed);
    const double d = hashUnit(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

struct Rgb {
    double r, g, b;
};

Rgb blend(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

} // namespace

double hashUnit(std::int64_t x, std::int64_t y, std::uint32_t seed)
{
    const std::uint32_t h =
        mix(std::uint32_t(x) * 0x9e3779b1U ^ mix(std::uint32_t(y) + seed * 0x85ebca77U));
    // Keeps the top 24 bits, so the result is a multiple of 1/16777216 in [0, 1).
    return (h >> 8) / double(1 << 24);
}

double fractalNoise(double x, double y, std::uint32_t seed, int octaves)
{
    double sum = 0;
    double weight = 0;
    double amplitude = 1;
    // Amplitudes halve from 1 and the sum is divided by their total, so the result stays in [0,
    // 1]; five octaves weigh 1.9375. Needs at least one octave.
    for (int i = 0; i < octaves; ++i) {
        sum += valueNoise(x, y, seed + std::uint32_t(i) * 101) * amplitude;
        weight += amplitude;
        amplitude *= 0.5;
        // Each octave is turned a little so the grid of the value noise never lines up.
        const double nx = (x * 0.8 - y * 0.6) * 2.03 + 17.1;
        const double ny = (x * 0.6 + y * 0.8) * 2.03 + 5.3;
        x = nx;
        y = ny;
    }
    return sum / weight;
}

QImage stone(QPointF origin, QSize size, double scale)
{
    const int w = int(std::lround(size.width() * scale));
    const int h = int(std::lround(size.height() * scale));
    QImage image(w, h, QImage::Format_RGB32);

    const Rgb dark{26, 26, 30};
    const Rgb light{62, 61, 65};
    const Rgb vein{140, 137, 132};
    const Rgb rust{70, 52, 44};
    for (int py = 0; py < h; ++py) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
        for (int px = 0; px < w; ++px) {
            const double x = origin.x() + (px + 0.5) / scale;
            const double y = origin.y() + (py + 0.5) / scale;

            const double cloud = fractalNoise(x / 46, y / 46, 11, 5);
            // Cloud values from 0.28 to about 0.81 sweep dark to light; rust shows only past a
            // stain of 0.62 and covers at most 35%.
            Rgb c = blend(dark, light, std::clamp((cloud - 0.28) * 1.9, 0.0, 1.0));
            const double stain = fractalNoise(x / 90 + 40, y / 90, 23, 3);
            c = blend(c, rust, std::clamp((stain - 0.62) * 2.2, 0.0, 0.35));

            // Veins: thin bright ridges where a warped noise field crosses its middle. The
            // field is stretched along a slant so the veins run long, as in cut slate.
            const double u = x * 0.92 + y * 0.39;
            const double v = -x * 0.39 + y * 0.92;
            const double warp = fractalNoise(u / 80, v / 60, 31, 4);
            const double field = fractalNoise(u / 260 + warp * 0.9, v / 48 + warp * 1.4, 37, 5);
            const double ridge = 1 - std::abs(field - 0.5) * 2;
            const double fine = fractalNoise(u / 120 + warp * 1.5, v / 22, 41, 4);
            const double hair = 1 - std::abs(fine - 0.5) * 2;
            // High powers keep the veins thin: a ridge of 0.9 gives 0.9^36 ≈ 0.022, halved to
            // 0.011.
            const double veins = std::pow(ridge, 36) * 0.5 + std::pow(hair, 70) * 0.22;
            c = blend(c, vein, std::clamp(veins, 0.0, 0.55));

            // Grain and a few glints, one per device pixel.
            const double grain = (hashUnit(px + std::int64_t(origin.x() * scale),
                                           py + std::int64_t(origin.y() * scale), 53) -
                                  0.5) *
                                 10;
            const double glint = hashUnit(px + std::int64_t(origin.x() * scale),
                                          py + std::int64_t(origin.y() * scale), 59) > 0.992
                                     ? 16
                                     : 0;
            const double shade = grain + glint;
            line[px] =
                qRgb(std::clamp(int(c.r + shade), 0, 255), std::clamp(int(c.g + shade), 0, 255),
                     std::clamp(int(c.b + shade), 0, 255));
        }
    }
    return image;
}

} // namespace lendlist::skin
