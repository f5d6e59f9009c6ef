// The about window over a real main window, drawn off-screen: where the info button opens it,
// what its buttons do, and what the main window does meanwhile. Links are caught through Qt's
// own URL handler registration.

#include "main_window.h"
#include "window_controls.h"
#include "built_in_font.h"
#include "about_window/about_window.h"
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

using lendlist::testing::AboutWindowControls;
using lendlist::testing::ui;

namespace {

const QUrl kFirst(QString::fromUtf8(lendlist::brand::kFirstAddress));
const QUrl kSecond(QString::fromUtf8(lendlist::brand::kSecondAddress));

// Places on the about window: inside tolvar only, on the row it shares with brenmoor, on ok.
const QPoint kOnTolvar(120, 85);
const QPoint kOnTolvarElsewhere(250, 100);
const QPoint kSharedRow(150, 107);
const QPoint kOnOk(147 + 38, 144 + 13);

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class AboutWindowTest : public QObject {
    Q_OBJECT

public slots:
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
    void clickAbout(const QPoint& at);

    std::unique_ptr<lendlist::testing::WorkingFolder> mFolder;
    std::unique_ptr<MainWindow> mForm;
    QList<QUrl> mOpened;
};

void AboutWindowTest::initTestCase()
{
    QVERIFY(useBuiltInFont());
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
}

void AboutWindowTest::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

// Both windows as the program makes them; the main window shown and active.
void AboutWindowTest::init()
{
    QCursor::setPos(0, 0);
    mFolder = std::make_unique<lendlist::testing::WorkingFolder>();
    mForm = std::make_unique<MainWindow>();
    mForm->move(100, 100);
    mForm->show();
    mForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mForm.get()));
    mOpened.clear();
}

void AboutWindowTest::cleanup()
{
    mForm.reset(); // and the about window with it
    mFolder.reset();
    QCursor::setPos(0, 0);
}

// The showing is a loop of its own inside the info click: the steps run in it as soon as the
// about window is up, and whatever they leave open is closed after them.
void AboutWindowTest::whileShown(std::function<void()> steps)
{
    auto* timer = new QTimer(mForm.get());
    AboutWindow* about = mForm->aboutWindow();
    connect(timer, &QTimer::timeout, timer, [timer, about, steps = std::move(steps)] {
        if (!about->isVisible())
            return;
        timer->stop();
        struct Closer {
            AboutWindow* about;
            ~Closer()
            {
                if (about->isVisible())
                    about->reject();
            }
        } closer{about};
        steps();
    });
    timer->start(0);
}

void AboutWindowTest::clickMain(QWidget* control)
{
    const QPoint at = control->mapTo(mForm.get(), control->rect().center());
    QTest::mouseClick(mForm->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void AboutWindowTest::clickAbout(const QPoint& at)
{
    QTest::mouseClick(mForm->aboutWindow()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// The offset, moved only as far as it takes to keep the whole window in the screen's available
// area (which here starts at 0,0).
void AboutWindowTest::opensAtItsOffsetFromWhereverTheMainWindowIs_data()
{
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
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().topLeft(), QPoint(0, 0));
    mForm->move(mainAt);
    QTRY_COMPARE(mForm->frameGeometry().topLeft(), mainAt);
    QRect shownAt;
    bool modal = false;
    whileShown([&] {
        shownAt = mForm->aboutWindow()->frameGeometry();
        modal = QApplication::activeModalWidget() == mForm->aboutWindow();
    });
    clickMain(ui(*mForm).infoButton);
    QCOMPARE(shownAt, QRect(aboutAt, QSize(371, 185)));
    QVERIFY(modal);
    QVERIFY(!mForm->aboutWindow()->isVisible());
}

void AboutWindowTest::sharedRowBelongsToTheLaterButton()
{
    const AboutWindowControls about = ui(*mForm->aboutWindow());
    whileShown([&] {
        QTest::mouseMove(mForm->aboutWindow()->windowHandle(), kSharedRow);
        QVERIFY(about.secondAddressButton->isLit());
        QVERIFY(!about.firstAddressButton->isLit());
        clickAbout(kSharedRow);
        QCOMPARE(mOpened, QList<QUrl>{kSecond});

        QTest::mouseMove(mForm->aboutWindow()->windowHandle(), kSharedRow - QPoint(0, 1));
        QVERIFY(about.firstAddressButton->isLit());
        QVERIFY(!about.secondAddressButton->isLit());
    });
    clickMain(ui(*mForm).infoButton);
    QCOMPARE(mOpened, QList<QUrl>{kSecond});
}

void AboutWindowTest::linksOpenTheirAddressOnEveryClickAndTheWindowStays()
{
    bool stayedOpen = false;
    whileShown([&] {
        clickAbout(kOnTolvar);
        clickAbout(kOnTolvarElsewhere);
        clickAbout(kSharedRow);
        stayedOpen = mForm->aboutWindow()->isVisible();
    });
    clickMain(ui(*mForm).infoButton);
    QVERIFY(stayedOpen);
    QCOMPARE(mOpened, (QList<QUrl>{kFirst, kFirst, kSecond}));
}

void AboutWindowTest::onlyOkAndTheCloseRequestCloseIt()
{
    bool openAfterKeysAndClicks = false;
    bool closedByRequest = false;
    whileShown([&] {
        for (const Qt::Key key :
             {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Space})
            QTest::keyClick(mForm->aboutWindow()->windowHandle(), key);
        QTest::mousePress(mForm->aboutWindow()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::mouseMove(mForm->aboutWindow()->windowHandle(), QPoint(60, 50));
        QTest::mouseRelease(mForm->aboutWindow()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
        openAfterKeysAndClicks =
            mForm->aboutWindow()->isVisible() && mForm->aboutWindow()->pos() == mForm->pos() + QPoint(200, 18);
        mForm->aboutWindow()->windowHandle()->close(); // what the window manager asks on Alt+F4
        closedByRequest = !mForm->aboutWindow()->isVisible();
    });
    clickMain(ui(*mForm).infoButton);
    QVERIFY(openAfterKeysAndClicks);
    QVERIFY(closedByRequest);

    bool closedByOk = false;
    whileShown([&] {
        clickAbout(kOnOk);
        closedByOk = !mForm->aboutWindow()->isVisible();
    });
    clickMain(ui(*mForm).infoButton);
    QVERIFY(closedByOk);
    QVERIFY(mOpened.isEmpty());
}

void AboutWindowTest::doubleClickOnInfoOpensItOnce()
{
    int showings = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&showings, about = mForm->aboutWindow()] {
        if (about->isVisible()) {
            ++showings;
            about->reject();
        }
    });
    closer.start(0);
    const QPoint at = ui(*mForm).infoButton->mapTo(mForm.get(), ui(*mForm).infoButton->rect().center());
    QTest::mouseDClick(mForm->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    // A later single click must open it once more. Input is handled in order, so once that
    // showing is counted, whatever the double click was going to open has been opened too.
    clickMain(ui(*mForm).infoButton);
    QTRY_VERIFY(showings >= 2);
    QCOMPARE(showings, 2);
}

// (That its lit buttons rest takes the window system's own crossing events: the end-to-end
// suite checks it.)
void AboutWindowTest::mainWindowTakesNoInputMeanwhileButRepaints()
{
    PaintCounter listPaints;
    ui(*mForm).entryList->viewport()->installEventFilter(&listPaints);
    const QPoint onExit = ui(*mForm).exitButton->mapTo(mForm.get(), ui(*mForm).exitButton->rect().center());
    const QPoint onNew = ui(*mForm).newButton->mapTo(mForm.get(), ui(*mForm).newButton->rect().center());
    whileShown([&] {
        QTest::mouseMove(mForm->windowHandle(), onExit - QPoint(3, 3));
        QTest::mouseMove(mForm->windowHandle(), onExit);
        QTest::mouseClick(mForm->windowHandle(), Qt::LeftButton, Qt::NoModifier, onNew);
        QTest::keyClick(mForm->windowHandle(), Qt::Key_Space);
        QVERIFY(!ui(*mForm).exitButton->isLit());
        QVERIFY(!ui(*mForm).editorPanel->isVisible());

        listPaints.paints = 0;
        mForm->entries().addLine("Anvil");
        QTRY_VERIFY(listPaints.paints > 0);
    });
    clickMain(ui(*mForm).infoButton);
    QVERIFY(!ui(*mForm).editorPanel->isVisible());
    QCOMPARE(mForm->entries().count(), 1);
    QVERIFY(!mForm->entries().isSelected(0));
}

void AboutWindowTest::closingGivesTheFocusBackToTheEditorField()
{
    clickMain(ui(*mForm).newButton);
    QTest::keyClicks(ui(*mForm).objectEdit, QStringLiteral("Axe"));
    QTest::keyClick(ui(*mForm).objectEdit, Qt::Key_Return);
    QTest::keyClicks(ui(*mForm).nameEdit, QStringLiteral("Bo"));
    ui(*mForm).nameEdit->setCursorPosition(1);
    QVERIFY(ui(*mForm).nameEdit->hasFocus());

    bool aboutActive = false;
    whileShown([&] {
        QTRY_VERIFY(mForm->aboutWindow()->isActiveWindow());
        aboutActive = true;
        clickAbout(kOnOk);
    });
    clickMain(ui(*mForm).infoButton);
    QVERIFY(aboutActive);
    QTRY_VERIFY(mForm->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), ui(*mForm).nameEdit);
    QVERIFY(ui(*mForm).editorPanel->isVisible());
    QCOMPARE(ui(*mForm).objectEdit->text(), QStringLiteral("Axe"));
    QCOMPARE(ui(*mForm).nameEdit->text(), QStringLiteral("Bo"));
    QCOMPARE(ui(*mForm).nameEdit->cursorPosition(), 1);
    QVERIFY(!ui(*mForm).nameEdit->hasSelectedText());
}

int main(int argc, char** argv)
{
    Application application(argc, argv);
    AboutWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "about_window_test.moc"

