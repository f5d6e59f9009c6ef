#pragma once

// The dark stone every plate is cut from: mottled slate with pale veins and a fine grain.
// The stone is one endless field; a picture takes the piece of it at its own place, so the
// editor panel continues the main window's stone exactly where it lies over it.

#include <QImage>
#include <QPointF>
#include <QSize>

#include <cstdint>

namespace lendlist::skin {

// Smooth noise in [0, 1]: value noise summed over octaves. Deterministic for a seed.
double fractalNoise(double x, double y, std::uint32_t seed, int octaves);

// A hash of integer coordinates, uniform in [0, 1).
double hashUnit(std::int64_t x, std::int64_t y, std::uint32_t seed);

// The stone at `origin` (logical pixels in the stone field) of `size` logical pixels, drawn
// at `scale` device pixels per logical pixel. Light falls from the top left.
QImage stone(QPointF origin, QSize size, double scale);

} // namespace lendlist::skin
