// The main window's frame on a real window: hover buttons lighting and going dark under the
// pointer, what counts as a click, where a press drags the window, where it first shows, its
// colour-key shape and what it looks like at rest.
//
// The pointer moves through QCursor::setPos, which the offscreen platform turns into window
// system events (enter, leave, motion) like a real pointer; buttons go through the QWindow
// overloads of QTest, so presses and releases reach the window the way a real press does.

#include "application.h"
#include "built_in_font.h"
#include "main_window.h"
#include "skin/layout.h"
#include "widgets/hover_button.h"
#include "window_controls.h"
#include "working_folder.h"

#include <QBitmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace lendlist;

using lendlist::testing::ui;

namespace {

const QRect kListArea(216, 56, 433, 105);
const QPoint kBackground(300, 20); // on the title, away from every control

int area(const QRegion& region)
{
    int sum = 0;
    for (const QRect& rect : region)
        sum += rect.width() * rect.height();
    return sum;
}

} // namespace

class FrameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void movementLightsOnlyTheButtonUnderThePointer_data();
    void movementLightsOnlyTheButtonUnderThePointer();
    void movingFromInfoAcrossTheGapToExit();
    void panelShownOverAStillPointerClearsTheButtonBeneath();
    void clickRules_data();
    void clickRules();
    void dragArea_data();
    void dragArea();
    void startPosition_data();
    void startPosition();
    void firstShowCentresAndLaterShowsKeepThePlace();
    void maskLeavesOutTheLimeCorners_data();
    void maskLeavesOutTheLimeCorners();
    void windowAtRestLooksLikeTheSkin();

private:
    void pointTo(QPoint inWindow);
    QStringList litButtons() const;
    QWindow* window() const { return mWindow->windowHandle(); }

    std::unique_ptr<lendlist::testing::WorkingFolder> mFolder;
    std::unique_ptr<MainWindow> mWindow;
};

void FrameTest::initTestCase() { QVERIFY(useBuiltInFont()); }

void FrameTest::init()
{
    QCursor::setPos(0, 0);
    mFolder = std::make_unique<lendlist::testing::WorkingFolder>();
    mWindow = std::make_unique<MainWindow>();
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    QVERIFY2(!ui(*mWindow).background->picture().isNull(), "the skin pictures are missing");
}

void FrameTest::cleanup()
{
    mWindow.reset();
    mFolder.reset();
    QCursor::setPos(0, 0);
}

void FrameTest::pointTo(QPoint inWindow)
{
    QCursor::setPos(mWindow->mapToGlobal(inWindow));
    QCoreApplication::processEvents();
}

// The names of the buttons that show their lit picture; one whose lit picture is not its own
// picture file's is named with "?".
QStringList FrameTest::litButtons() const
{
    QStringList lit;
    for (HoverButton* button : mWindow->findChildren<HoverButton*>()) {
        if (!button->isLit())
            continue;
        const bool own = button->litPicture().toImage() == skinImage(button->litPictureFile());
        lit << button->objectName() + (own ? QString() : QStringLiteral("?"));
    }
    return lit;
}

void FrameTest::movementLightsOnlyTheButtonUnderThePointer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("editorShown");
    QTest::newRow("info") << "infoButton" << QPoint(609, 28) << false;
    QTest::newRow("exit") << "exitButton" << QPoint(642, 28) << false;
    QTest::newRow("new, top-left pixel") << "newButton" << QPoint(212, 175) << false;
    QTest::newRow("del, bottom-right pixel") << "deleteButton" << QPoint(371, 201) << false;
    QTest::newRow("edit") << "editButton" << QPoint(415, 188) << false;
    QTest::newRow("ok") << "okButton" << QPoint(250, 188) << true;
    QTest::newRow("back") << "backButton" << QPoint(333, 188) << true;
}

void FrameTest::movementLightsOnlyTheButtonUnderThePointer()
{
    QFETCH(QString, button);
    QFETCH(QPoint, point);
    QFETCH(bool, editorShown);
    ui(*mWindow).editorPanel->setVisible(editorShown);

    pointTo(point);
    QTRY_COMPARE(litButtons(), QStringList{button});

    pointTo(kBackground);
    QTRY_COMPARE(litButtons(), QStringList{});
}

void FrameTest::movingFromInfoAcrossTheGapToExit()
{
    pointTo({609, 28});
    QTRY_COMPARE(litButtons(), QStringList{"infoButton"});
    pointTo({625, 28}); // the six pixels of the window-buttons panel between i and X
    QTRY_COMPARE(litButtons(), QStringList{});
    pointTo({642, 28});
    QTRY_COMPARE(litButtons(), QStringList{"exitButton"});
    pointTo({609, 28}); // straight back, without the gap
    QTRY_COMPARE(litButtons(), QStringList{"infoButton"});
}

// new opens the editor panel right over itself: new goes dark although the pointer stays, and
// ok, now under the pointer, lights only when the pointer moves. The same the other way round
// with back, which hides the panel over del.
void FrameTest::panelShownOverAStillPointerClearsTheButtonBeneath()
{
    const QPoint onNew(250, 188);
    pointTo(onNew);
    QTRY_COMPARE(litButtons(), QStringList{"newButton"});
    QTest::mouseClick(window(), Qt::LeftButton, {}, onNew);
    QVERIFY(ui(*mWindow).editorPanel->isVisible());
    QTRY_COMPARE(litButtons(), QStringList{});
    pointTo(onNew + QPoint(1, 0));
    QTRY_COMPARE(litButtons(), QStringList{"okButton"});

    const QPoint onBack(333, 188);
    pointTo(onBack);
    QTRY_COMPARE(litButtons(), QStringList{"backButton"});
    QTest::mouseClick(window(), Qt::LeftButton, {}, onBack);
    QVERIFY(!ui(*mWindow).editorPanel->isVisible());
    QTRY_COMPARE(litButtons(), QStringList{});
}

// The click rules on del (77x27 at 295,175): a left press and a left release inside it, the
// release's right and bottom edges excluded.
void FrameTest::clickRules_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left click") << "click" << QPoint(333, 188) << 1;
    QTest::newRow("released on the last column and row") << "click" << QPoint(371, 201) << 1;
    QTest::newRow("released just right of it") << "click" << QPoint(372, 188) << 0;
    QTest::newRow("released just below it") << "click" << QPoint(333, 202) << 0;
    QTest::newRow("released far outside") << "click" << QPoint(60, 107) << 0;
    QTest::newRow("double click") << "double" << QPoint(333, 188) << 1;
    QTest::newRow("right click") << "right" << QPoint(333, 188) << 0;
    QTest::newRow("middle click") << "middle" << QPoint(333, 188) << 0;
}

void FrameTest::clickRules()
{
    QFETCH(QString, gesture);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    const QPoint press(333, 188);
    QSignalSpy clicked(ui(*mWindow).deleteButton, &HoverButton::clicked);
    pointTo(press);

    if (gesture == u"double") {
        QTest::mouseDClick(window(), Qt::LeftButton, {}, press);
    } else {
        const Qt::MouseButton button = gesture == u"right"    ? Qt::RightButton
                                       : gesture == u"middle" ? Qt::MiddleButton
                                                              : Qt::LeftButton;
        QTest::mousePress(window(), button, {}, press);
        QTest::mouseMove(window(), release);
        QTest::mouseRelease(window(), button, {}, release);
    }
    QCOMPARE(clicked.size(), clicks);
    QCOMPARE(mWindow->pos(),
             MainWindow::startPosition(mWindow->screen()->geometry())); // nothing dragged
}

void FrameTest::dragArea_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("editorShown");
    QTest::addColumn<bool>("drags");
    QTest::newRow("emblem") << QPoint(60, 107) << false << true;
    QTest::newRow("title") << kBackground << false << true;
    QTest::newRow("heading over the list") << QPoint(500, 49) << false << true;
    QTest::newRow("list") << QPoint(300, 100) << false << false;
    QTest::newRow("info") << QPoint(609, 28) << false << false;
    QTest::newRow("gap between info and exit") << QPoint(625, 28) << false << false;
    QTest::newRow("exit") << QPoint(642, 28) << false << false;
    QTest::newRow("new") << QPoint(250, 188) << false << false;
    QTest::newRow("gap between new and del") << QPoint(292, 188) << false << false;
    QTest::newRow("editor background") << QPoint(500, 180) << true << false;
    QTest::newRow("editor over the list") << QPoint(300, 100) << true << false;
    QTest::newRow("editor's ok") << QPoint(250, 188) << true << false;
    QTest::newRow("emblem beside the editor") << QPoint(60, 107) << true << true;
    QTest::newRow("right of the editor") << QPoint(662, 120) << true << true;
}

// A press, a move of (20, 10) with the button held, the release: the window follows the pointer
// or stays.
void FrameTest::dragArea()
{
    QFETCH(QPoint, point);
    QFETCH(bool, editorShown);
    QFETCH(bool, drags);
    ui(*mWindow).editorPanel->setVisible(editorShown);
    pointTo(point);
    const QPoint before = mWindow->pos();
    const QPoint target = mWindow->mapToGlobal(point) + QPoint(20, 10);

    QTest::mousePress(window(), Qt::LeftButton, {}, point);
    QTest::mouseMove(window(), mWindow->mapFromGlobal(target));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, mWindow->mapFromGlobal(target));

    QTRY_COMPARE(mWindow->pos(), drags ? before + QPoint(20, 10) : before);
    QCOMPARE(mWindow->size(), skin::layout::kMainSize);
}

void FrameTest::startPosition_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << QPoint(175, 277);
    QTest::newRow("odd remainders dropped") << QRect(0, 0, 1024, 767) << QPoint(175, 276);
    QTest::newRow("640x480") << QRect(0, 0, 640, 480) << QPoint(0, 133);
    QTest::newRow("exactly the window") << QRect(0, 0, 673, 214) << QPoint(0, 0);
    QTest::newRow("one pixel short") << QRect(0, 0, 672, 213) << QPoint(0, 0);
    QTest::newRow("far smaller") << QRect(0, 0, 320, 200) << QPoint(0, 0);
}

void FrameTest::startPosition()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, position);
    QCOMPARE(MainWindow::startPosition(screen), position);
}

void FrameTest::firstShowCentresAndLaterShowsKeepThePlace()
{
    QCOMPARE(mWindow->pos(),
             MainWindow::startPosition(QGuiApplication::primaryScreen()->geometry()));
    mWindow->move(10, 20);
    mWindow->hide();
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    QCOMPARE(mWindow->pos(), QPoint(10, 20));
}

void FrameTest::maskLeavesOutTheLimeCorners_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("shown");
    QTest::newRow("top-left corner") << QPoint(0, 0) << false;
    QTest::newRow("last lime pixel of the top row") << QPoint(105, 0) << false;
    QTest::newRow("plate after it") << QPoint(106, 0) << true;
    QTest::newRow("last lime pixel on the left edge above") << QPoint(0, 98) << false;
    QTest::newRow("ring on the left edge") << QPoint(0, 110) << true;
    QTest::newRow("first lime pixel on the left edge below") << QPoint(0, 121) << false;
    QTest::newRow("last lime pixel of the bottom row") << QPoint(106, 213) << false;
    QTest::newRow("bottom-left corner") << QPoint(0, 213) << false;
    QTest::newRow("emblem") << QPoint(60, 107) << true;
    QTest::newRow("top-right corner") << QPoint(672, 0) << true;
    QTest::newRow("bottom-right corner") << QPoint(672, 213) << true;
}

void FrameTest::maskLeavesOutTheLimeCorners()
{
    QFETCH(QPoint, point);
    QFETCH(bool, shown);
    QCOMPARE(mWindow->mask().contains(point), shown);
    QCOMPARE(area(mWindow->mask()), 673 * 214 - 4214); // exactly the lime pixels are left out
}

// At rest the panels and their pictures line up with the skin beneath, so the composed window
// shows the skin itself everywhere but in the list.
void FrameTest::windowAtRestLooksLikeTheSkin()
{
    pointTo(kBackground);
    const QImage composed = mWindow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage skin =
        ui(*mWindow).background->picture().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(composed.size(), QSize(673, 214));
    QCOMPARE(skin.size(), QSize(673, 214));
    int differing = 0;
    QString first;
    for (int y = 0; y < 214; ++y) {
        for (int x = 0; x < 673; ++x) {
            if (kListArea.contains(x, y) || composed.pixel(x, y) == skin.pixel(x, y))
                continue;
            if (differing++ == 0)
                first = QStringLiteral("%1,%2: %3 instead of %4")
                            .arg(x)
                            .arg(y)
                            .arg(composed.pixel(x, y), 8, 16)
                            .arg(skin.pixel(x, y), 8, 16);
        }
    }
    QVERIFY2(differing == 0,
             qPrintable(QStringLiteral("%1 pixels differ, first %2").arg(differing).arg(first)));
}

int main(int argc, char** argv)
{
    Application application(argc, argv);
    FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "frame_test.moc"
