/*
 * Converts between Qt's logical pixels and the screen's device pixels, scaling about the screen's
 * top-left corner; with no screen, or a ratio of 1, values pass through unchanged.
 */
#include "screen_pixels.h"

#include <QScreen>
#include <QWidget>

namespace lendlist {

QRect toScreenPixels(const QWidget* widget, const QRect& logical)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen || screen->devicePixelRatio() == 1.0 || logical.isNull())
        return logical;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    // Example: a screen whose left edge is at x 1920, ratio 2, and logical x 2020 give 1920 + 100
    // × 2 = 2120.
    const QPointF topLeft = QPointF(origin) + QPointF(logical.topLeft() - origin) * ratio;
    return QRect(topLeft.toPoint(), (QSizeF(logical.size()) * ratio).toSize());
}

QPoint fromScreenPixels(const QWidget* widget, const QPoint& screenPoint)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen || screen->devicePixelRatio() == 1.0)
        return screenPoint;
    const QPoint origin = screen->geometry().topLeft();
    return origin + (QPointF(screenPoint - origin) / screen->devicePixelRatio()).toPoint();
}

QRect screenRect(const QWidget* widget)
{
    return toScreenPixels(widget, QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

} // namespace lendlist
