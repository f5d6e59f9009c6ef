// Where the main window goes as it is dragged, with two screens side by side: the left one
// 1000x900 device pixels at a ratio of 1, the right one 1700x900 at a ratio of 2 (850x450 in
// Qt's logical plane, starting at x 1000). The grab point is the emblem, 60,107 in the window.

#include "widgets/window_drag.h"

#include "skin/layout.h"

#include <QTest>

using namespace lendlist;

namespace {

const ScreenSpace kLeft{QRect(0, 0, 1000, 900), 1};
const ScreenSpace kRight{QRect(1000, 0, 850, 450), 2};
const QPoint kGrabPoint(60, 107);
const QSize kWindowSize = skin::layout::kMainSize;

} // namespace

class WindowDragTest : public QObject {
    Q_OBJECT

private slots:
    void position_data();
    void position();
};

void WindowDragTest::position_data()
{
    QTest::addColumn<QList<ScreenSpace>>("screens"); // the window's own first
    QTest::addColumn<QPointF>("pointer");            // as Qt gives it, logical
    QTest::addColumn<QPoint>("expected");            // logical

    const QList<ScreenSpace> onLeft{kLeft, kRight};
    const QList<ScreenSpace> onRight{kRight, kLeft};
    // Device pointer 300,300: the window's top-left 240,193 in device pixels on the left.
    QTest::newRow("within the left screen") << onLeft << QPointF(300, 300) << QPoint(240, 193);
    QTest::newRow("back from the right screen") << onRight << QPointF(300, 300) << QPoint(240, 193);
    // Device pointer 700,300: near the seam each screen keeps the window while it holds its centre.
    QTest::newRow("near the seam, on the left") << onLeft << QPointF(700, 300) << QPoint(640, 193);
    // ... on the right its top-left is 580,86 in device pixels, which Qt maps to 790,43.
    QTest::newRow("near the seam, on the right") << onRight << QPointF(700, 300) << QPoint(790, 43);
    // Device pointer 760,374: the centre at 1.0 would cross the seam, at 2.0 it is on the right:
    // top-left 640,160 in device pixels.
    QTest::newRow("crossing to the right") << onLeft << QPointF(760, 374) << QPoint(820, 80);
    // Device pointer 1300,300, which Qt gives as 1150,150: top-left 1180,86 in device pixels.
    QTest::newRow("within the right screen") << onRight << QPointF(1150, 150) << QPoint(1090, 43);
    QTest::newRow("onto the right from afar") << onLeft << QPointF(1150, 150) << QPoint(1090, 43);
    // Device pointer 2650,880 in the right screen's corner: the centre is off both screens, and
    // the window keeps the ratio of its screen; top-left 2530,666 in device pixels.
    QTest::newRow("centre off the screens") << onRight << QPointF(1825, 440) << QPoint(1765, 333);
    QTest::newRow("pointer off the screens") << onLeft << QPointF(-50, 300) << QPoint(-110, 193);
    // One screen, whatever its ratio, is the plain "pointer minus grab point".
    QTest::newRow("one screen at 2")
        << QList<ScreenSpace>{{QRect(0, 0, 800, 500), 2}} << QPointF(700, 450) << QPoint(640, 343);
    QTest::newRow("one screen at 1.5") << QList<ScreenSpace>{{QRect(0, 0, 800, 500), 1.5}}
                                       << QPointF(300, 300) << QPoint(240, 193);
}

void WindowDragTest::position()
{
    QFETCH(QList<ScreenSpace>, screens);
    QFETCH(QPointF, pointer);
    QFETCH(QPoint, expected);
    QCOMPARE(draggedWindowPosition(screens, pointer, kGrabPoint, kWindowSize), expected);
}

QTEST_APPLESS_MAIN(WindowDragTest)
#include "window_drag_test.moc"
