#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

class QScreen;

namespace lendlist {

// One screen as Qt places windows on it: its logical geometry starts at the screen's origin in
// device pixels and is its device size divided by its device pixel ratio.
struct ScreenSpace {
    QRect geometry;
    qreal ratio = 1;
};

// The screens as Qt maps them, the given one (the window's own) first.
QList<ScreenSpace> screenSpaces(const QScreen* first);

// Where a window dragged by hand goes: the logical position to move it to so that its grab
// point (a logical point of the window) lies under the pointer on the screen. The pointer is the
// logical global position Qt gives mouse events.
//
// Screens of different ratios make the logical plane jump at their seams, and Qt maps a window's
// position through the screen that holds its centre. "Pointer minus grab point" in logical
// coordinates can then put the window hundreds of pixels away from the pointer, flipping between
// screens as it goes. The drag is therefore worked out in device pixels: the window takes the
// ratio of a screen that will hold its centre, the window's own screen first, so that it changes
// screens once as it crosses a seam.
QPoint draggedWindowPosition(const QList<ScreenSpace>& screens, QPointF pointer, QPoint grabPoint,
                             QSize windowSize);

} // namespace lendlist
