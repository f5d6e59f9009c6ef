// The about window over a real main window, drawn off-screen: where the info button opens it,
// what its buttons do, and what the main window does meanwhile. Links are caught through Qt's
// own URL handler registration.

#include "about_window/about_window.h"
#include "application.h"
#include "built_in_font.h"
#include "main_window.h"
#include "show_active.h"
#include "window_controls.h"
#include "working_folder.h"

#include "skin/brand.h"
#include "skin/layout.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

using namespace lendlist;

using lendlist::testing::AboutWindowControls;
using lendlist::testing::aboutWindowOf;
using lendlist::testing::showActive;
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
    bool eventFilter(QObject*, QEvent* event) override
    {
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
    std::unique_ptr<MainWindow> mWindow;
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
    mWindow = std::make_unique<MainWindow>();
    mWindow->move(100, 100);
    QVERIFY(showActive(*mWindow));
    mOpened.clear();
}

void AboutWindowTest::cleanup()
{
    mWindow.reset(); // and the about window with it
    mFolder.reset();
    QCursor::setPos(0, 0);
}

// The showing is a loop of its own inside the info click: the steps run in it as soon as the
// about window is up, and whatever they leave open is closed after them.
void AboutWindowTest::whileShown(std::function<void()> steps)
{
    auto* timer = new QTimer(mWindow.get());
    AboutWindow* about = aboutWindowOf(*mWindow);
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
    const QPoint at = control->mapTo(mWindow.get(), control->rect().center());
    QTest::mouseClick(mWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void AboutWindowTest::clickAbout(const QPoint& at)
{
    QTest::mouseClick(aboutWindowOf(*mWindow)->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// The offset, moved only as far as it takes to keep the whole window in the screen's available
// area (which here starts at 0,0) and off the main window's info and exit buttons.
void AboutWindowTest::opensAtItsOffsetFromWhereverTheMainWindowIs_data()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QPoint>("mainAt");
    QTest::addColumn<QPoint>("aboutAt");
    QTest::newRow("dragged elsewhere") << QPoint(150, 300) << QPoint(350, 318);
    QTest::newRow("partly off the screen, top left") << QPoint(-120, -30) << QPoint(80, 0);
    // Kept in the screen, it would cover the info and exit buttons (96 to 155 across, 55 to 81
    // down): it goes just below them.
    QTest::newRow("far off the screen, left") << QPoint(-500, 40) << QPoint(0, 82);
    QTest::newRow("partly off the screen, bottom right")
        << QPoint(area.width() - 300, area.height() - 100)
        << QPoint(area.width() - 371, area.height() - 185);
}

void AboutWindowTest::opensAtItsOffsetFromWhereverTheMainWindowIs()
{
    QFETCH(QPoint, mainAt);
    QFETCH(QPoint, aboutAt);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().topLeft(), QPoint(0, 0));
    mWindow->move(mainAt);
    QTRY_COMPARE(mWindow->frameGeometry().topLeft(), mainAt);
    QRect shownAt;
    bool modal = false;
    whileShown([&] {
        shownAt = aboutWindowOf(*mWindow)->frameGeometry();
        modal = QApplication::activeModalWidget() == aboutWindowOf(*mWindow);
    });
    clickMain(ui(*mWindow).infoButton);
    QCOMPARE(shownAt, QRect(aboutAt, QSize(371, 185)));
    QVERIFY(modal);
    QVERIFY(!aboutWindowOf(*mWindow)->isVisible());
}

void AboutWindowTest::sharedRowBelongsToTheLaterButton()
{
    const AboutWindowControls about = ui(*aboutWindowOf(*mWindow));
    whileShown([&] {
        QTest::mouseMove(aboutWindowOf(*mWindow)->windowHandle(), kSharedRow);
        QVERIFY(about.secondAddressButton->isLit());
        QVERIFY(!about.firstAddressButton->isLit());
        clickAbout(kSharedRow);
        QCOMPARE(mOpened, QList<QUrl>{kSecond});

        QTest::mouseMove(aboutWindowOf(*mWindow)->windowHandle(), kSharedRow - QPoint(0, 1));
        QVERIFY(about.firstAddressButton->isLit());
        QVERIFY(!about.secondAddressButton->isLit());
    });
    clickMain(ui(*mWindow).infoButton);
    QCOMPARE(mOpened, QList<QUrl>{kSecond});
}

void AboutWindowTest::linksOpenTheirAddressOnEveryClickAndTheWindowStays()
{
    bool stayedOpen = false;
    whileShown([&] {
        clickAbout(kOnTolvar);
        clickAbout(kOnTolvarElsewhere);
        clickAbout(kSharedRow);
        stayedOpen = aboutWindowOf(*mWindow)->isVisible();
    });
    clickMain(ui(*mWindow).infoButton);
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
            QTest::keyClick(aboutWindowOf(*mWindow)->windowHandle(), key);
        QTest::mousePress(aboutWindowOf(*mWindow)->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(20, 20));
        QTest::mouseMove(aboutWindowOf(*mWindow)->windowHandle(), QPoint(60, 50));
        QTest::mouseRelease(aboutWindowOf(*mWindow)->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(60, 50));
        openAfterKeysAndClicks =
            aboutWindowOf(*mWindow)->isVisible() &&
            aboutWindowOf(*mWindow)->pos() == mWindow->pos() + skin::layout::kAboutOffset;
        aboutWindowOf(*mWindow)->windowHandle()->close(); // what the window manager asks on Alt+F4
        closedByRequest = !aboutWindowOf(*mWindow)->isVisible();
    });
    clickMain(ui(*mWindow).infoButton);
    QVERIFY(openAfterKeysAndClicks);
    QVERIFY(closedByRequest);

    bool closedByOk = false;
    whileShown([&] {
        clickAbout(kOnOk);
        closedByOk = !aboutWindowOf(*mWindow)->isVisible();
    });
    clickMain(ui(*mWindow).infoButton);
    QVERIFY(closedByOk);
    QVERIFY(mOpened.isEmpty());
}

void AboutWindowTest::doubleClickOnInfoOpensItOnce()
{
    int showings = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&showings, about = aboutWindowOf(*mWindow)] {
        if (about->isVisible()) {
            ++showings;
            about->reject();
        }
    });
    closer.start(0);
    const QPoint at =
        ui(*mWindow).infoButton->mapTo(mWindow.get(), ui(*mWindow).infoButton->rect().center());
    QTest::mouseDClick(mWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    // A later single click must open it once more. Input is handled in order, so once that
    // showing is counted, whatever the double click was going to open has been opened too.
    clickMain(ui(*mWindow).infoButton);
    QTRY_VERIFY(showings >= 2);
    QCOMPARE(showings, 2);
}

// (That its lit buttons rest takes the window system's own crossing events: the end-to-end
// suite checks it.)
void AboutWindowTest::mainWindowTakesNoInputMeanwhileButRepaints()
{
    PaintCounter listPaints;
    ui(*mWindow).entryList->viewport()->installEventFilter(&listPaints);
    const QPoint onExit =
        ui(*mWindow).exitButton->mapTo(mWindow.get(), ui(*mWindow).exitButton->rect().center());
    const QPoint onNew =
        ui(*mWindow).newButton->mapTo(mWindow.get(), ui(*mWindow).newButton->rect().center());
    whileShown([&] {
        QTest::mouseMove(mWindow->windowHandle(), onExit - QPoint(3, 3));
        QTest::mouseMove(mWindow->windowHandle(), onExit);
        QTest::mouseClick(mWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, onNew);
        QTest::keyClick(mWindow->windowHandle(), Qt::Key_Space);
        QVERIFY(!ui(*mWindow).exitButton->isLit());
        QVERIFY(!ui(*mWindow).editorPanel->isVisible());

        listPaints.paints = 0;
        mWindow->entries().addLine("Anvil");
        QTRY_VERIFY(listPaints.paints > 0);
    });
    clickMain(ui(*mWindow).infoButton);
    QVERIFY(!ui(*mWindow).editorPanel->isVisible());
    QCOMPARE(mWindow->entries().count(), 1);
    QVERIFY(!mWindow->entries().isSelected(0));
}

void AboutWindowTest::closingGivesTheFocusBackToTheEditorField()
{
    clickMain(ui(*mWindow).newButton);
    QTest::keyClicks(ui(*mWindow).objectEdit, QStringLiteral("Axe"));
    QTest::keyClick(ui(*mWindow).objectEdit, Qt::Key_Return);
    QTest::keyClicks(ui(*mWindow).nameEdit, QStringLiteral("Bo"));
    ui(*mWindow).nameEdit->setCursorPosition(1);
    QVERIFY(ui(*mWindow).nameEdit->hasFocus());

    bool aboutActive = false;
    whileShown([&] {
        QTRY_VERIFY(aboutWindowOf(*mWindow)->isActiveWindow());
        aboutActive = true;
        clickAbout(kOnOk);
    });
    clickMain(ui(*mWindow).infoButton);
    QVERIFY(aboutActive);
    QTRY_VERIFY(mWindow->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), ui(*mWindow).nameEdit);
    QVERIFY(ui(*mWindow).editorPanel->isVisible());
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("Axe"));
    QCOMPARE(ui(*mWindow).nameEdit->text(), QStringLiteral("Bo"));
    QCOMPARE(ui(*mWindow).nameEdit->cursorPosition(), 1);
    QVERIFY(!ui(*mWindow).nameEdit->hasSelectedText());
}

int main(int argc, char** argv)
{
    Application application(argc, argv);
    AboutWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "about_window_test.moc"
