#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace lendlist {

// Assistive technology takes places in the screen's own pixels (as the window system has them),
// while Qt's widgets count pixels that a scale factor may enlarge. These turn a place on screen
// (in Qt's pixels, global) into the screen's pixels and a point given in those back, around the
// top-left corner of the widget's screen, which both share.
QRect toScreenPixels(const QWidget* widget, const QRect& logical);
QPoint fromScreenPixels(const QWidget* widget, const QPoint& screenPoint);
// A widget's place on screen, in screen pixels.
QRect screenRect(const QWidget* widget);

} // namespace lendlist
