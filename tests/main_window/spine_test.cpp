// The program's spine on real widgets: the application title, the error box and the way an
// error reaches it, loading at creation and the close path with its save, and the one font.

#include "application.h"
#include "built_in_font.h"
#include "main_window.h"
#include "store/store_error.h"
#include "ways_out.h"
#include "widgets/skin_colours.h"
#include "window_controls.h"
#include "working_folder.h"

#include "store/code_page.h"
#include "store/entry_line.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSessionManager>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace lendlist;

namespace {

using lendlist::testing::readBytes;
using lendlist::testing::ui;
using lendlist::testing::WorkingFolder;
using lendlist::testing::writeBytes;

// What the user saw of one error box.
struct ShownBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString cause; // the informative text
    QMessageBox::StandardButtons buttons;
    QFont font; // of its text
    bool okHasIcon = false;
    Qt::WindowFlags flags;
};

// Confirms every modal message box as soon as it shows, from a timer that runs inside the
// box's own loop, and keeps what each one showed.
class BoxConfirmer : public QObject {
public:
    BoxConfirmer()
    {
        mTimer.setInterval(0);
        connect(&mTimer, &QTimer::timeout, this, &BoxConfirmer::confirm);
        mTimer.start();
    }

    QList<ShownBox> boxes;

private:
    void confirm()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        boxes << ShownBox{box->icon(),
                          box->windowTitle(),
                          box->text(),
                          box->informativeText(),
                          box->standardButtons(),
                          label ? label->font() : QFont(),
                          !box->button(QMessageBox::Ok)->icon().isNull(),
                          box->windowFlags()};
        box->accept();
    }

    QTimer mTimer;
};

} // namespace

class SpineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void titleComesFromTheProgramFileName_data();
    void titleComesFromTheProgramFileName();
    void errorBoxTextEndsInAFullStop_data();
    void errorBoxTextEndsInAFullStop();
    void reportedErrorIsShownOnceInTheErrorBox();
    void unreadableDataFileIsReportedAtCreationAndTheListStaysEmpty();
    void textAfterANulIsToldAtCreation();
    void failedSaveKeepsTheWindowOpenUntilACloseSucceeds();
    void anotherComputersVersionIsToldOnceAndLeavesTheFolderAtTheClose();
    void closeWaitsForAVersionStillBeingWrittenWithTheWindowInUse();
    void emptiedFileIsTakenAsDamageAndTold();
    void builtInFontIsTheOnlyFontAndDrawsTheWholeCodePage();
    void builtInFontNeverReadsAFileOfTheWorkingFolder();
    // First of those that catch signals: the handlers stay installed once they are.
    void signalIsTakenWithoutDescriptorsForTheSocketPair();
    void sessionCheckpointSavesAndTheProgramGoesOn_data();
    void sessionCheckpointSavesAndTheProgramGoesOn();
    void endOfTheSessionSavesTheList_data();
    void endOfTheSessionSavesTheList();

    void boxAndFieldMenuAreSetInTheProportionalFont();

private:
    bool mPlantedFontOpened = true;
};

// As the program does, before any text is laid out; and in a working folder that holds another
// font under a name like the built-in font's resource path, which must stay unread.
void SpineTest::initTestCase()
{
    WorkingFolder folder;
    const std::filesystem::path planted = ":/fonts/LendlistMono-Regular.ttf";
    std::filesystem::create_directories(planted.parent_path());
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", planted);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, planted.c_str(), IN_OPEN) >= 0);

    QVERIFY(useBuiltInFont());
    QImage text(100, 20, QImage::Format_ARGB32);
    QPainter painter(&text);
    painter.setFont(fixedPitchFont()); // the first use loads the font's face
    painter.drawText(0, 15, QStringLiteral("Mill"));
    painter.end();

    alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
    mPlantedFontOpened = ::read(watch, events, sizeof events) > 0;
    ::close(watch);
}

void SpineTest::titleComesFromTheProgramFileName_data()
{
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("title");
    QTest::newRow("lower case") << "lendlist"
                                << "Lendlist";
    QTest::newRow("mixed case") << "MyList"
                                << "Mylist";
    QTest::newRow("cut at the first full stop") << "A.B"
                                                << "A";
    QTest::newRow("two full stops") << "My.List.exe"
                                    << "My";
    QTest::newRow("folders") << "/opt/Tools/MyList"
                             << "Mylist";
    QTest::newRow("full stop in a folder") << "/opt/v1.2/LENDLIST"
                                           << "Lendlist";
    QTest::newRow("one letter") << "/usr/bin/x"
                                << "X";
}

void SpineTest::titleComesFromTheProgramFileName()
{
    QFETCH(QString, programPath);
    QFETCH(QString, title);
    QCOMPARE(Application::titleFromProgramFile(programPath), title);
}

void SpineTest::errorBoxTextEndsInAFullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Cannot create file Data.bvk"
                            << "Cannot create file Data.bvk.";
    QTest::newRow("digit") << "Code 7"
                           << "Code 7.";
    QTest::newRow("colon") << "Reason:"
                           << "Reason:.";
    QTest::newRow("slash, just above the full stop") << "a/"
                                                     << "a/.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation mark") << "Oops!"
                                      << "Oops!";
    QTest::newRow("closing parenthesis") << "List index out of bounds (3)"
                                         << "List index out of bounds (3)";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("hyphen, just below the full stop") << "a-"
                                                      << "a-";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("empty") << ""
                           << "";
}

void SpineTest::errorBoxTextEndsInAFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(Application::errorBoxText(message), shown);
}

void SpineTest::reportedErrorIsShownOnceInTheErrorBox()
{
    BoxConfirmer confirmer;
    Application::reportError(lendlist::StoreError("Stream write error", "No space left on device"));

    QCOMPARE(confirmer.boxes.size(), 1);
    const ShownBox& box = confirmer.boxes.front();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, Application::title());
    QCOMPARE(box.text, QStringLiteral("Stream write error."));
    QCOMPARE(box.cause, QStringLiteral("No space left on device"));
    QCOMPARE(box.buttons, QMessageBox::Ok);
}

void SpineTest::unreadableDataFileIsReportedAtCreationAndTheListStaysEmpty()
{
    WorkingFolder folder;
    std::filesystem::create_symlink("Data.bvk", "Data.bvk"); // exists, but cannot be opened
    BoxConfirmer confirmer;

    MainWindow window;

    QCOMPARE(confirmer.boxes.size(), 1);
    QCOMPARE(confirmer.boxes.front().text, QStringLiteral("Cannot open file Data.bvk."));
    QCOMPARE(confirmer.boxes.front().cause, QStringLiteral("Too many levels of symbolic links"));
    QCOMPARE(confirmer.boxes.front().title, Application::title());
    QCOMPARE(window.entries().count(), 0);
    // The steps before the load stay done.
    QCOMPARE(ui(window).objectEdit->palette().color(QPalette::Text), kSkinRed);
    QCOMPARE(ui(window).nameEdit->palette().color(QPalette::Text), kSkinRed);
}

void SpineTest::textAfterANulIsToldAtCreation()
{
    WorkingFolder folder;
    lendlist::testing::writeBytes("Data.bvk", std::string("a\r\n\0b\r\n", 7));
    BoxConfirmer confirmer;

    MainWindow window;

    QCOMPARE(window.entries().count(), 1);
    QCOMPARE(confirmer.boxes.size(), 1);
    QCOMPARE(confirmer.boxes.front().text,
             QStringLiteral("Data.bvk holds text after a NUL byte, which the list leaves out; "
                            "the next save keeps the whole file as Data.bvk.unread."));
}

void SpineTest::failedSaveKeepsTheWindowOpenUntilACloseSucceeds()
{
    WorkingFolder folder;
    std::filesystem::create_directory("Data.bvk");
    MainWindow window;
    window.entries().addLine(lendlist::buildEntryLine("lamp", "Ann"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BoxConfirmer confirmer;

    // Each failing close shows the error and leaves the window open. It requests no quit, so
    // the loop ends with the code given after the close, not by a quit queued before it.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTimer::singleShot(0, &window, [&window] {
            window.close();
            QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        });
        QCOMPARE(QApplication::exec(), 7);
        QCOMPARE(confirmer.boxes.size(), attempt);
        QCOMPARE(confirmer.boxes.back().text, QStringLiteral("Cannot create file Data.bvk."));
        QVERIFY(window.isVisible());
    }

    std::filesystem::remove("Data.bvk");
    QTimer::singleShot(0, &window, &QWidget::close);
    QTimer::singleShot(60'000, [] { QCoreApplication::exit(7); });
    QCOMPARE(QApplication::exec(), 0); // ended by the quit the close requests
    QVERIFY(!window.isVisible());
    QCOMPARE(confirmer.boxes.size(), 2);
    QCOMPARE(readBytes("Data.bvk"), lendlist::buildEntryLine("lamp", "Ann") + "\r\n");
}

// The system's fonts stay unread: every text is in one of the two built-in fonts, and the
// fixed-pitch one has a drawing for every character the code page holds.
void SpineTest::builtInFontIsTheOnlyFontAndDrawsTheWholeCodePage()
{
    const QStringList builtIn{QStringLiteral("Lendlist Mono"), QStringLiteral("Lendlist Sans")};
    QStringList asked = QFontDatabase::families(); // with Qt's generic names, "Sans Serif"...
    QVERIFY(asked.contains(builtIn.front()));
    asked << QStringLiteral("DejaVu Sans") << QStringLiteral("Liberation Mono")
          << QStringLiteral("Liberation Sans");
    for (const QString& family : asked)
        QVERIFY2(builtIn.contains(QFontInfo(QFont(family)).family()), qPrintable(family));
    const QFontInfo fixedPitch(fixedPitchFont());
    QVERIFY(fixedPitch.fixedPitch());
    QCOMPARE(fixedPitch.pixelSize(), 13);

    const QFontMetrics metrics(fixedPitchFont());
    for (int byte = 0x20; byte < 0x100; ++byte) {
        const char16_t character = lendlist::cp1252::toUnicode(static_cast<unsigned char>(byte));
        if (character == 0x7f || (character >= 0x80 && character < 0xa0))
            continue; // control characters, which no font draws
        QVERIFY2(metrics.inFont(QChar(character)), qPrintable(QString::number(byte, 16)));
        QCOMPARE(metrics.horizontalAdvance(QChar(character)), metrics.horizontalAdvance(u'M'));
    }
}

// The window of a running program, with one entry that is not in its file yet, and the session
// end attached to it as main() does.
struct RunningProgram {
    RunningProgram()
    {
        window.entries().addLine(kLamp);
        waysOut.attach([this](bool goingOn) { return window.saveOnWayOut(goingOn); },
                       window.entries(), window);
        window.show();
    }
    ~RunningProgram()
    {
        window.hide();
        waysOut.finish(0);
    }

    static inline const std::string kLamp = lendlist::buildEntryLine("lamp", "Ann");
    MainWindow window;
    WaysOut waysOut;
};

// Rescue copies go to the working folder's "state" while the object lives; afterwards the state
// folder is the one the test started with again.
struct StateHome {
    explicit StateHome(const WorkingFolder& folder)
        : mOld(qgetenv("XDG_STATE_HOME"))
        , mHadOld(qEnvironmentVariableIsSet("XDG_STATE_HOME"))
    {
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(folder.path().string() + "/state"));
    }
    ~StateHome() { mHadOld ? qputenv("XDG_STATE_HOME", mOld) : qunsetenv("XDG_STATE_HOME"); }

    const QByteArray mOld;
    const bool mHadOld;
};

// Runs the event loop until the program leaves it, or until 20 seconds have passed (code 7). What
// the program queued meanwhile (the quit its close requests) is done before the next test.
int runEventLoop()
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    limit.start(20'000);
    const int code = QApplication::exec();
    QCoreApplication::sendPostedEvents();
    return code;
}

void SpineTest::sessionCheckpointSavesAndTheProgramGoesOn_data()
{
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("otherWriter");
    QTest::newRow("saved") << false << false;
    QTest::newRow("save fails: a rescue copy") << true << false;
    QTest::newRow("another writer's line merged in") << false << true;
}

// The session manager asks for the data to be saved for a checkpoint as well as before the
// session ends; it ends the program itself when the session ends.
void SpineTest::sessionCheckpointSavesAndTheProgramGoesOn()
{
    QFETCH(bool, saveFails);
    QFETCH(bool, otherWriter);
    WorkingFolder folder;
    const StateHome stateHome(folder);
    if (saveFails)
        std::filesystem::create_directory("Data.bvk");
    RunningProgram program;
    if (otherWriter) // the window shows what the checkpoint merged in
        writeBytes("Data.bvk", "zither\r\n");
    auto* manager = qApp->findChild<QSessionManager*>();
    QVERIFY(manager != nullptr);

    QTimer::singleShot(0, [manager] {
        emit qApp->commitDataRequest(*manager);
        QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
    });
    QCOMPARE(runEventLoop(), 3); // still running after the checkpoint
    QVERIFY(program.window.isVisible());
    QVERIFY(!program.waysOut.ended());

    const std::filesystem::path rescues = folder.path() / "state/lendlist";
    if (saveFails) {
        QVERIFY(std::filesystem::is_directory("Data.bvk"));
        const std::filesystem::directory_iterator copies(rescues);
        QVERIFY(copies != std::filesystem::directory_iterator());
        QCOMPARE(readBytes(copies->path()), RunningProgram::kLamp + "\r\n");
    } else if (otherWriter) {
        QCOMPARE(readBytes("Data.bvk"), RunningProgram::kLamp + "\r\nzither\r\n");
        QCOMPARE(program.window.entries().count(), 2);
        QCOMPARE(program.window.entries().lineAt(1), std::string("zither"));
    } else {
        QCOMPARE(readBytes("Data.bvk"), RunningProgram::kLamp + "\r\n");
        // The folder keeps what the save wrote, for a later merge; no rescue copy.
        if (std::filesystem::exists(rescues))
            for (const auto& entry : std::filesystem::directory_iterator(rescues))
                QVERIFY(!entry.path().filename().string().starts_with("Data.bvk.rescue-"));
    }
}

void SpineTest::endOfTheSessionSavesTheList_data()
{
    sessionCheckpointSavesAndTheProgramGoesOn_data();
}

// When the session ends, the session manager's "die" reaches the program as a quit event: it
// saves as on a signal, and a failed save leaves a rescue copy, never an error box that would
// hold up the log-out.
void SpineTest::endOfTheSessionSavesTheList()
{
    QFETCH(bool, saveFails);
    WorkingFolder folder;
    const StateHome stateHome(folder);
    if (saveFails)
        std::filesystem::create_directory("Data.bvk");
    RunningProgram program;
    BoxConfirmer confirmer;
    QTimer::singleShot(0, [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    });

    const int code = program.waysOut.finish(runEventLoop());
    QCOMPARE(code, saveFails ? 1 : 0);
    QVERIFY(program.waysOut.ended());
    QCOMPARE(confirmer.boxes.size(), 0);
    const std::filesystem::path rescues = folder.path() / "state/lendlist";
    if (saveFails) {
        const std::filesystem::directory_iterator copies(rescues);
        QVERIFY(copies != std::filesystem::directory_iterator());
        QCOMPARE(readBytes(copies->path()), RunningProgram::kLamp + "\r\n");
    } else {
        QCOMPARE(readBytes("Data.bvk"), RunningProgram::kLamp + "\r\n");
    }
}

// With no descriptors left for the socket pair at the very start, the signal is still taken
// once the application stands.
void SpineTest::signalIsTakenWithoutDescriptorsForTheSocketPair()
{
    WorkingFolder folder;
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit usual = limit;
    limit.rlim_cur = static_cast<rlim_t>(::dup(0)); // every descriptor below the lowest free one
    ::close(static_cast<int>(limit.rlim_cur));      // is taken
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    WaysOut::catchTerminationSignals(); // as main() does first
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    auto program = std::make_unique<RunningProgram>();

    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QCOMPARE(runEventLoop(), 0);
    QVERIFY(program->waysOut.ended());
    QCOMPARE(readBytes("Data.bvk"), RunningProgram::kLamp + "\r\n");
}

void SpineTest::builtInFontNeverReadsAFileOfTheWorkingFolder()
{
    QVERIFY2(!mPlantedFontOpened, "a font file in the working folder was opened");
}

// As the desktop's dialogs and menus look: a proportional font, a plain OK, and a box that
// offers nothing to minimise or maximise.
void SpineTest::boxAndFieldMenuAreSetInTheProportionalFont()
{
    BoxConfirmer confirmer;
    Application::reportError(QStringLiteral("Stream write error"));
    QCOMPARE(confirmer.boxes.size(), 1);
    const ShownBox& box = confirmer.boxes.front();
    QCOMPARE(QFontInfo(box.font).family(), QStringLiteral("Lendlist Sans"));
    QVERIFY(!QFontInfo(box.font).fixedPitch());
    QVERIFY(!box.okHasIcon);
    QVERIFY(!(box.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    WorkingFolder folder;
    MainWindow window;
    window.show();
    ui(window).editorPanel->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              ui(window).objectEdit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(ui(window).objectEdit, &request);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = static_cast<QMenu*>(QApplication::activePopupWidget());
    QCOMPARE(QFontInfo(menu->font()).family(), QStringLiteral("Lendlist Sans"));
    menu->close();
}

// A conflict copy that a sync tool left beside the file: merged at the start, told once in a box
// of its own (not the error box) with what it brought, and moved to the state folder by the
// close, which tells nothing more.
void SpineTest::anotherComputersVersionIsToldOnceAndLeavesTheFolderAtTheClose()
{
    WorkingFolder folder;
    const StateHome state(folder);
    const std::string lamp = lendlist::buildEntryLine("lamp", "Ann") + "\r\n";
    const std::string kite = lendlist::buildEntryLine("kite", "Bo") + "\r\n";
    const char copy[] = "Data.sync-conflict-20261218-013000-ABCDEFG.bvk";
    writeBytes("Data.bvk", lamp);
    writeBytes(copy, lamp + kite);
    BoxConfirmer confirmer;
    MainWindow window;
    QCOMPARE(window.entries().count(), 2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(confirmer.boxes.size(), 1);
    const ShownBox& box = confirmer.boxes.front();
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, Application::title());
    QVERIFY2(
        box.text.contains(QString::fromLatin1(copy) + QStringLiteral(": 1 entry added, 0 removed")),
        qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("every entry of both was kept")),
             qPrintable(box.text));

    QTimer::singleShot(0, &window, &QWidget::close);
    QCOMPARE(runEventLoop(), 0);
    QCOMPARE(confirmer.boxes.size(), 1);
    QCOMPARE(readBytes("Data.bvk"), kite + lamp);
    QVERIFY(!std::filesystem::exists(copy));
    QCOMPARE(readBytes(folder.path() / "state/lendlist" / copy), lamp + kite);
}

// Another program writes the file in place while the user closes: the close waits for it in
// steps, the event loop running between them, and then merges the whole of it. No error box.
void SpineTest::closeWaitsForAVersionStillBeingWrittenWithTheWindowInUse()
{
    WorkingFolder folder;
    const StateHome state(folder);
    writeBytes("Data.bvk", "a\r\n");
    BoxConfirmer confirmer;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::atomic<bool> done{false};
    std::thread writer([&done] {
        std::ofstream out("Data.bvk", std::ios::binary | std::ios::app);
        for (int n = 0; n < 120; ++n) {
            out << "line " << n << "\r\n" << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QTimer::singleShot(0, &window, &QWidget::close);
    const int code = runEventLoop();
    writer.join();
    QCOMPARE(code, 0);
    QVERIFY(done);
    QVERIFY2(ticks > 5, "the event loop ran while the close waited");
    QCOMPARE(confirmer.boxes.size(), 0);
    QCOMPARE(window.entries().count(), 121);
}

// An emptied file: the close keeps every entry, and tells where the list as shown is kept.
void SpineTest::emptiedFileIsTakenAsDamageAndTold()
{
    WorkingFolder folder;
    const StateHome state(folder);
    writeBytes("Data.bvk", "a\r\nb\r\n");
    BoxConfirmer confirmer;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    writeBytes("Data.bvk", "");
    QTimer::singleShot(0, &window, &QWidget::close);
    QCOMPARE(runEventLoop(), 0);
    QCOMPARE(readBytes("Data.bvk"), std::string("a\r\nb\r\n"));
    QCOMPARE(confirmer.boxes.size(), 1);
    QCOMPARE(confirmer.boxes.front().icon, QMessageBox::Information);
    QVERIFY2(confirmer.boxes.front().text.contains(QStringLiteral("Data.bvk was found empty")),
             qPrintable(confirmer.boxes.front().text));
}

int main(int argc, char** argv)
{
    Application application(argc, argv);
    SpineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "spine_test.moc"
