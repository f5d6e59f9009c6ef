#pragma once

// The emblem: a silver five-pointed star in an ornamented ring set with stones, and the
// outline of the main window's plate that the ring gives its round left end.

#include <QPainterPath>
#include <QPointF>
#include <QSize>

#include <vector>

class QPainter;

namespace lendlist::skin {

// The ring's centre and outer radius in the main window, in logical pixels.
QPointF emblemCentre();
double emblemRadius();

// The plate of the main window: the full picture less the two left corners outside the ring
// and its four round settings.
QPainterPath plateShape();

// The device pixels (row by row) of a picture of the main window's size at `scale` that lie
// outside the plate: the pixels that carry the colour key. A pixel belongs there when its
// centre lies outside the outline, so the edge is hard and nothing is blended with the key.
std::vector<bool> cornerPixels(double scale);

enum class EmblemDetail {
    Window,   // with the four settings that stand out of the ring at the left
    Icon,     // round all over, stones all around
    SmallIcon // a heavier ring and a larger star, without the fine work that would blur
};

// Draws the emblem with its ring's outer edge on the circle around `centre` with `radius`.
// What lies beneath is seen through the sunken field inside the ring, darkened. `scale` is
// the number of device pixels per unit of the painter's coordinates.
void drawEmblem(QPainter& painter, QPointF centre, double radius, double scale,
                EmblemDetail detail);

} // namespace lendlist::skin
