/*
 * Works out window positions during a drag by hand in device pixels, so that screens of different
 * device pixel ratios do not make the window jump. toDevice and toLogical scale around a screen's
 * top-left, which is the same point in both spaces. draggedWindowPosition tries each screen's
 * ratio in turn and keeps the first that holds the window's centre.
 */
#include "window_drag.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace lendlist {

namespace {

QPointF toDevice(const ScreenSpace& screen, QPointF logical)
{
    const QPointF origin = screen.geometry.topLeft();
    // On a screen at (1920,0) with ratio 2, logical (2000,100) becomes (2080,200).
    return origin + (logical - origin) * screen.ratio;
}

QPointF toLogical(const ScreenSpace& screen, QPointF device)
{
    const QPointF origin = screen.geometry.topLeft();
    return origin + (device - origin) / screen.ratio;
}

QRectF deviceGeometry(const ScreenSpace& screen)
{
    return {screen.geometry.topLeft(), QSizeF(screen.geometry.size()) * screen.ratio};
}

} // namespace

QList<ScreenSpace> screenSpaces(const QScreen* first)
{
    QList<ScreenSpace> spaces;
    if (first != nullptr)
        spaces.append({first->geometry(), first->devicePixelRatio()});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != first)
            spaces.append({screen->geometry(), screen->devicePixelRatio()});
    }
    return spaces;
}

QPoint draggedWindowPosition(const QList<ScreenSpace>& screens, QPointF pointer, QPoint grabPoint,
                             QSize windowSize)
{
    // Qt maps a global position through the screen that holds it, so the same screen maps it
    // back to device pixels.
    const auto pointerScreen =
        std::find_if(screens.begin(), screens.end(), [&](const ScreenSpace& screen) {
            return screen.geometry.contains(pointer.toPoint());
        });
    if (pointerScreen == screens.end())
        return (pointer - grabPoint).toPoint();
    const QPointF devicePointer = toDevice(*pointerScreen, pointer);

    auto deviceTopLeft = [&](const ScreenSpace& screen) {
        return devicePointer - QPointF(grabPoint) * screen.ratio;
    };
    const QPointF halfSize = QPointF(windowSize.width(), windowSize.height()) / 2;
    // With that pointer, grab point (10,10) and a 200×100 window, the top-left is (2060,180) and
    // the centre (2260,280); inside that screen the result is (1990,90).
    for (const ScreenSpace& screen : screens) {
        const QPointF centre = deviceTopLeft(screen) + halfSize * screen.ratio;
        if (deviceGeometry(screen).contains(centre))
            return toLogical(screen, deviceTopLeft(screen)).toPoint();
    }
    // The window's centre is off every screen: it keeps the ratio it has.
    return toLogical(screens.front(), deviceTopLeft(screens.front())).toPoint();
}

} // namespace lendlist
