// The about window over a real main window, drawn off-screen: where the info button opens it,
// what its buttons do, and what the main window does meanwhile. Links are caught through Qt's
// own URL handler registration.

#include "Unit1.h"
#include "built_in_font.h"
#include "Unit2.h"
#include "application.h"
#include "working_folder.h"

#include "skin/brand.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// The addresses the two link images should open, compared against what open collects.
const QUrl kFirst(QString::fromUtf8(lendlist::brand::kFirstAddress));
const QUrl kSecond(QString::fromUtf8(lendlist::brand::kSecondAddress));

// Places on the about window: inside tolvar only, on the row it shares with brenmoor, on ok.
const QPoint kOnTolvar(120, 85);
// A second point inside tolvar, so a click anywhere on it must open the same address.
const QPoint kOnTolvarElsewhere(250, 100);
// A row covered by both images: the later one, brenmoor, must take it, while one pixel above
// belongs to tolvar.
const QPoint kSharedRow(150, 107);
const QPoint kOnOk(147 + 38, 144 + 13);

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false lets the widget paint as usual. The bool adds 1 for each Paint event.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class AboutWindowTest : public QObject {
    Q_OBJECT

public slots:
    // Public slot because QDesktopServices calls it by name. It collects each URL instead of
    // opening it.
    void open(const QUrl& url) { mOpened << url; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensAtItsOffsetFromWhereverTheMainWindowIs_data();
    void opensAtItsOffsetFromWhereverTheMainWindowIs();
    void sharedRowBelongsToTheLaterButton();
    void linksOpenTheirAddressOnEveryClickAndTheWindowStays();
    void onlyOkAndTheCloseRequestCloseIt();
    void doubleClickOnInfoOpensItOnce();
    void mainWindowTakesNoInputMeanwhileButRepaints();
    void closingGivesTheFocusBackToTheEditorField();

private:
    void whileShown(std::function<void()> steps);
    void clickMain(QWidget* control);
    static void clickAbout(const QPoint& at);

    // Owned by pointers so that init and cleanup can build a fresh folder and main window for
    // every test and destroy them in a set order.
    std::unique_ptr<lendlist::testing::WorkingFolder> mFolder;
    std::unique_ptr<TForm1> mForm;
    QList<QUrl> mOpened;
};

void AboutWindowTest::initTestCase()
{
    // The whole run stops if the built-in font cannot be used.
    QVERIFY(useBuiltInFont());
    // Every https and http link now goes to open.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
}

void AboutWindowTest::cleanupTestCase()
{
    // Unregisters the handlers so they no longer point at this object once the run ends.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

// Both windows as the program makes them; the main window shown and active.
void AboutWindowTest::init()
{
    // Parks the cursor away from the main window, which init moves to 100,100, so no control
    // starts out lit.
    QCursor::setPos(0, 0);
    mFolder = std::make_unique<lendlist::testing::WorkingFolder>();
    mForm = std::make_unique<TForm1>();
    // The program's code reaches both windows through these globals. Form2 is a child of the main
    // window and is deleted with it.
    Form1 = mForm.get();
    Form2 = new TForm2(mForm.get());
    mForm->move(100, 100);
    mForm->show();
    mForm->activateWindow();
    // Clicks and keys are only delivered once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(mForm.get()));
    mOpened.clear();
}

void AboutWindowTest::cleanup()
{
    // The window goes first, then the globals are nulled so they never dangle, then the folder is
    // removed.
    mForm.reset(); // and the about window with it
    Form1 = nullptr;
    Form2 = nullptr;
    mFolder.reset();
    QCursor::setPos(0, 0);
}

// The showing is a loop of its own inside the info click: the steps run in it as soon as the
// about window is up, and whatever they leave open is closed after them.
void AboutWindowTest::whileShown(std::function<void()> steps)
{
    // Parented to the main window, so cleanup deletes it even if it never fired.
    auto* timer = new QTimer(mForm.get());
    // The info click does not return until the about window closes. This handler therefore fires
    // on each idle turn of the modal loop and acts only once the window is visible.
    connect(timer, &QTimer::timeout, timer, [timer, steps = std::move(steps)] {
        if (!Form2->isVisible())
            return;
        timer->stop();
        // A failed QCOMPARE or QVERIFY returns from the lambda early. The destructor still closes
        // the window, or the modal loop, and the test, would never end.
        struct Closer {
            ~Closer()
            {
                if (Form2->isVisible())
                    Form2->reject();
            }
        } closer;
        steps();
    });
    timer->start(0);
}

void AboutWindowTest::clickMain(QWidget* control)
{
    // Clicks go to the window handle, so the control's centre is mapped into main-window
    // coordinates.
    const QPoint at = control->mapTo(mForm.get(), control->rect().center());
    QTest::mouseClick(mForm->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void AboutWindowTest::clickAbout(const QPoint& at)
{
    QTest::mouseClick(Form2->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// The offset, moved only as far as it takes to keep the whole window in the screen's available
// area (which here starts at 0,0).
void AboutWindowTest::opensAtItsOffsetFromWhereverTheMainWindowIs_data()
{
    // The offset is 200,18, so 150,300 opens at 350,318. At -120,-30 the top would be -12 and is
    // clamped to 0. At -500,40 the left would be -300 and is clamped to 0. At the bottom right the
    // 371 by 185 window is pulled back so its right and bottom edges meet the area's.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QPoint>("mainAt");
    QTest::addColumn<QPoint>("aboutAt");
    QTest::newRow("dragged elsewhere") << QPoint(150, 300) << QPoint(350, 318);
    QTest::newRow("partly off the screen, top left") << QPoint(-120, -30) << QPoint(80, 0);
    QTest::newRow("far off the screen, left") << QPoint(-500, 40) << QPoint(0, 58);
    QTest::newRow("partly off the screen, bottom right")
        << QPoint(area.width() - 300, area.height() - 100)
        << QPoint(area.width() - 371, area.height() - 185);
}

void AboutWindowTest::opensAtItsOffsetFromWhereverTheMainWindowIs()
{
    QFETCH(QPoint, mainAt);
    QFETCH(QPoint, aboutAt);
    // The rows assume the available area starts at 0,0.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().topLeft(), QPoint(0, 0));
    mForm->move(mainAt);
    // Moves are applied by the window system later, so this retries until the position holds.
    QTRY_COMPARE(mForm->frameGeometry().topLeft(), mainAt);
    QRect shownAt;
    bool modal = false;
    whileShown([&] {
        shownAt = Form2->frameGeometry();
        modal = QApplication::activeModalWidget() == Form2;
    });
    // Returns only after the modal showing is over, so shownAt and modal are set by then.
    clickMain(mForm->info);
    QCOMPARE(shownAt, QRect(aboutAt, QSize(371, 185)));
    QVERIFY(modal);
    // Closer shut the window after the steps ran.
    QVERIFY(!Form2->isVisible());
}

void AboutWindowTest::sharedRowBelongsToTheLaterButton()
{
    QSignalSpy tolvarMoves(Form2->tolvar, &HoverImage::mouseMoved);
    QSignalSpy brenmoorMoves(Form2->brenmoor, &HoverImage::mouseMoved);
    whileShown([&] {
        QTest::mouseMove(Form2->windowHandle(), kSharedRow);
        QCOMPARE(tolvarMoves.count(), 0);
        QVERIFY(brenmoorMoves.count() > 0);
        // The lit picture is compared by cache key: brenmoor must show Image3's very pixmap.
        QCOMPARE(Form2->brenmoor->picture().cacheKey(), Form2->Image3->picture().cacheKey());
        QVERIFY(Form2->tolvar->picture().isNull());
        clickAbout(kSharedRow);
        QCOMPARE(mOpened, QList<QUrl>{kSecond});

        // One pixel higher the hover passes to tolvar, which shows Image2's pixmap, and brenmoor's
        // picture is cleared.
        QTest::mouseMove(Form2->windowHandle(), kSharedRow - QPoint(0, 1));
        QVERIFY(tolvarMoves.count() > 0);
        QCOMPARE(Form2->tolvar->picture().cacheKey(), Form2->Image2->picture().cacheKey());
        QVERIFY(Form2->brenmoor->picture().isNull());
    });
    clickMain(mForm->info);
    // Only the click opened anything; hover moves opened nothing.
    QCOMPARE(mOpened, QList<QUrl>{kSecond});
}

void AboutWindowTest::linksOpenTheirAddressOnEveryClickAndTheWindowStays()
{
    bool stayedOpen = false;
    whileShown([&] {
        clickAbout(kOnTolvar);
        clickAbout(kOnTolvarElsewhere);
        clickAbout(kSharedRow);
        stayedOpen = Form2->isVisible();
    });
    clickMain(mForm->info);
    QVERIFY(stayedOpen);
    // Each click opens once, in click order, and none of them closes the window.
    QCOMPARE(mOpened, (QList<QUrl>{kFirst, kFirst, kSecond}));
}

void AboutWindowTest::onlyOkAndTheCloseRequestCloseIt()
{
    bool openAfterKeysAndClicks = false;
    bool closedByRequest = false;
    whileShown([&] {
        for (const Qt::Key key :
             {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Space})
            QTest::keyClick(Form2->windowHandle(), key);
        // A drag across the window must not move it: its position stays at the main window's plus
        // 200,18.
        QTest::mousePress(Form2->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::mouseMove(Form2->windowHandle(), QPoint(60, 50));
        QTest::mouseRelease(Form2->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
        openAfterKeysAndClicks =
            Form2->isVisible() && Form2->pos() == mForm->pos() + QPoint(200, 18);
        // Closing through the window handle is the same request a window manager sends.
        Form2->windowHandle()->close(); // what the window manager asks on Alt+F4
        closedByRequest = !Form2->isVisible();
    });
    clickMain(mForm->info);
    QVERIFY(openAfterKeysAndClicks);
    QVERIFY(closedByRequest);

    bool closedByOk = false;
    whileShown([&] {
        clickAbout(kOnOk);
        closedByOk = !Form2->isVisible();
    });
    clickMain(mForm->info);
    QVERIFY(closedByOk);
    // Neither closing opened a link.
    QVERIFY(mOpened.isEmpty());
}

void AboutWindowTest::doubleClickOnInfoOpensItOnce()
{
    int showings = 0;
    QTimer closer;
    // Counts every showing and closes it at once, so the double click cannot block the test.
    connect(&closer, &QTimer::timeout, this, [&showings] {
        if (Form2->isVisible()) {
            ++showings;
            Form2->reject();
        }
    });
    closer.start(0);
    const QPoint at = mForm->info->mapTo(mForm.get(), mForm->info->rect().center());
    QTest::mouseDClick(mForm->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    // A later single click must open it once more. Input is handled in order, so once that
    // showing is counted, whatever the double click was going to open has been opened too.
    clickMain(mForm->info);
    QTRY_VERIFY(showings >= 2);
    // Exactly two showings: one for the double click and one for the later single click.
    QCOMPARE(showings, 2);
}

// (That its lit buttons rest takes the window system's own crossing events: the end-to-end
// suite checks it.)
void AboutWindowTest::mainWindowTakesNoInputMeanwhileButRepaints()
{
    QSignalSpy exitMoves(mForm->exit, &HoverImage::mouseMoved);
    PaintCounter listPaints;
    mForm->ListBox1->viewport()->installEventFilter(&listPaints);
    const QPoint onExit = mForm->exit->mapTo(mForm.get(), mForm->exit->rect().center());
    const QPoint onNew = mForm->new_->mapTo(mForm.get(), mForm->new_->rect().center());
    whileShown([&] {
        // Two moves, ending on exit. A hover would emit mouseMoved, and the modal about window
        // must stop that.
        QTest::mouseMove(mForm->windowHandle(), onExit - QPoint(3, 3));
        QTest::mouseMove(mForm->windowHandle(), onExit);
        // Clicking new_ or pressing Space would show Panel3, as
        // closingGivesTheFocusBackToTheEditorField shows for the click.
        QTest::mouseClick(mForm->windowHandle(), Qt::LeftButton, Qt::NoModifier, onNew);
        QTest::keyClick(mForm->windowHandle(), Qt::Key_Space);
        QCOMPARE(exitMoves.count(), 0);
        QVERIFY(!mForm->Panel3->isVisible());

        // The list must still repaint while the modal loop runs, even though it takes no input.
        listPaints.paints = 0;
        mForm->entries().addLine("Anvil");
        QTRY_VERIFY(listPaints.paints > 0);
    });
    clickMain(mForm->info);
    QVERIFY(!mForm->Panel3->isVisible());
    QCOMPARE(mForm->entries().count(), 1);
    // The Space key did not reach the list, so the added entry is not selected.
    QVERIFY(!mForm->entries().isSelected(0));
}

void AboutWindowTest::closingGivesTheFocusBackToTheEditorField()
{
    clickMain(mForm->new_);
    QTest::keyClicks(mForm->Edit1, QStringLiteral("Axe"));
    // Return moves the focus on to Edit2, as the check below confirms.
    QTest::keyClick(mForm->Edit1, Qt::Key_Return);
    QTest::keyClicks(mForm->Edit2, QStringLiteral("Bo"));
    mForm->Edit2->setCursorPosition(1);
    QVERIFY(mForm->Edit2->hasFocus());

    bool aboutActive = false;
    whileShown([&] {
        // The about window must take activation before ok is clicked.
        QTRY_VERIFY(Form2->isActiveWindow());
        aboutActive = true;
        clickAbout(kOnOk);
    });
    clickMain(mForm->info);
    QVERIFY(aboutActive);
    // After closing, the main window is active again and Edit2 has the focus back, with its text,
    // cursor position and empty selection as they were.
    QTRY_VERIFY(mForm->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), mForm->Edit2);
    QVERIFY(mForm->Panel3->isVisible());
    QCOMPARE(mForm->Edit1->text(), QStringLiteral("Axe"));
    QCOMPARE(mForm->Edit2->text(), QStringLiteral("Bo"));
    QCOMPARE(mForm->Edit2->cursorPosition(), 1);
    QVERIFY(!mForm->Edit2->hasSelectedText());
}

int main(int argc, char** argv)
{
    // The application must exist before the test object, because its windows need it. qExec runs
    // each private slot with init and cleanup around it.
    Application application(argc, argv);
    AboutWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "about_window_test.moc"
