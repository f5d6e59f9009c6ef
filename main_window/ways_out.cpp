#include "ways_out.h"

#include "application.h"
#include "descriptor_reserve.h"

#include "data_file/rescue_copy.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace lendlist {

namespace {

// The requests to end: SIGTERM always, the others unless they were ignored at start (nohup, and a
// shell that starts a program in the background, ignore them on purpose).
constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};
// Every other signal whose default ends the process and that no fault of the program raises:
// each is a way out too, where it still has its default at start. One that was ignored then
// stays ignored, and one that something loaded before the program handles (a profiler's
// SIGPROF) stays its. SIGPIPE and SIGXFSZ are no way out: a write then fails, and says so.
// The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their default:
// after one, nothing of the program's memory can be trusted to be saved.
constexpr std::array kOtherEndingSignals{SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                         SIGPROF, SIGXCPU, SIGPWR,  SIGIO,   SIGSTKFLT};
// How long the GUI thread has to take a signal before the display connection is broken under
// it (see watchOverTheWayOut).
constexpr std::chrono::seconds kGuiThreadGrace{3};

// What the signal handler touches: lock-free atomics and a descriptor, nothing else.
std::atomic<bool> gSignalled{false};
std::atomic<int> gWakeUpWrite{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

int gWakeUpRead = -1;
bool gHandlersInstalled = false;
// The watchdog's own wake-up (a pipe), and whether the GUI thread has taken the signal.
std::atomic<int> gWatchdogWrite{-1};
int gWatchdogRead = -1;
std::atomic<bool> gSignalTaken{false};
std::atomic<bool> gWatchdogStop{false};
std::atomic<int> gDisplayConnection{-1};
std::thread::id gGuiThread;
// What the way out's save came to: not yet, saved, or not (then a rescue copy).
enum class WayOut { NotYet, Saved, Failed };
std::atomic<WayOut> gWayOutResult{WayOut::NotYet};

std::atomic<WaysOut*> gAttached{nullptr};
// Held while the list is saved on the way out. Under Wayland more than one of Qt's threads may
// find the connection broken, each to end the process right after its warning: they wait here
// until the save is done.
std::mutex gWayOut;
QtMessageHandler gPreviousMessageHandler = nullptr;

extern "C" void onTerminationSignal(int)
{
    // One byte wakes the event loop; later signals find the flag raised and write nothing, so
    // that a burst of them can never fill the socket. The write end does not block either.
    const int savedErrno = errno;
    if (!gSignalled.exchange(true))
        for (const int wakeUp : {gWakeUpWrite.load(), gWatchdogWrite.load()})
            if (wakeUp >= 0) {
                const char byte = 1;
                [[maybe_unused]] const auto ignored = ::write(wakeUp, &byte, 1);
            }
    errno = savedErrno;
}

// A write to a pipe nobody reads any more (standard error of a launcher that went away) fails
// with EPIPE instead of ending the program. A handler rather than SIG_IGN, which a program
// started from here (the web browser) would inherit.
extern "C" void onBrokenPipe(int) {}

// The warnings Qt prints just before it ends the process because the display server has gone:
// after the Wayland one it calls _exit(), which runs no exit hook. Qt 6.4 tells of a lost
// connection in no other way; the X11 one is followed by exit(), whose hook would do alone.
bool isDisplayLost(QtMsgType type, const QString& text)
{
    return type == QtWarningMsg && (text.startsWith(QLatin1String("The X11 connection broke")) ||
                                    text.startsWith(QLatin1String("The Wayland connection")));
}

// The socket pair through which a signal wakes the event loop. Where no descriptors were left
// for it, it is tried again once the application stands; a signal that came meanwhile only
// raised the flag, so its byte is written then.
void openWakeUp()
{
    if (gWakeUpRead >= 0)
        return;
    int sockets[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets) != 0)
        return;
    gWakeUpRead = sockets[0];
    gWakeUpWrite = sockets[1];
    if (gSignalled) {
        const char byte = 1;
        [[maybe_unused]] const auto ignored = ::write(sockets[1], &byte, 1);
    }
}

void openWatchdogWakeUp()
{
    if (gWatchdogRead >= 0)
        return;
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    gWatchdogRead = ends[0];
    gWatchdogWrite = ends[1];
}

// A signal that the GUI thread does not take within the grace finds it stuck in the window
// system (waiting for an answer of the X server that never comes, as for the picture of a new
// window at the open-file limit). The watchdog then breaks the display connection under it: the
// GUI thread's wait ends, Qt finds the connection broken and takes the display's way out, which
// saves on the GUI thread. This thread never touches the list.
void watchOverTheWayOut()
{
    pollfd wakeUp{gWatchdogRead, POLLIN, 0};
    while (!gWatchdogStop && ::poll(&wakeUp, 1, -1) < 0 && errno == EINTR) {
    }
    using namespace std::chrono_literals;
    for (auto waited = 0ms; waited < kGuiThreadGrace; waited += 20ms) {
        if (gWatchdogStop || gSignalTaken)
            return;
        std::this_thread::sleep_for(20ms);
    }
    if (const int display = gDisplayConnection.load(); display >= 0 && !gWatchdogStop)
        ::shutdown(display, SHUT_RDWR);
}

// Tells when the main window's X window is destroyed by another program (xdotool windowclose, a
// window manager's kill): the program then has no window left, and takes its way out.
class OutsideDestroy : public QAbstractNativeEventFilter {
public:
    OutsideDestroy(const QWidget& window, std::function<void()> gone)
        : mWindow(window)
        , mGone(std::move(gone))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        // Qt's own destroy of the window (it made another, or the program ends) comes when the
        // widget holds that other one, or none.
        if (mWindow.isVisible() && mWindow.internalWinId() == destroyed->window)
            QMetaObject::invokeMethod(qApp, mGone, Qt::QueuedConnection);
        return false;
    }

private:
    const QWidget& mWindow;
    std::function<void()> mGone;
};

} // namespace

void WaysOut::catchTerminationSignals()
{
    if (gHandlersInstalled)
        return;
    gHandlersInstalled = true;
    gSignalled = false;
    gSignalTaken = false;
    openWakeUp();
    openWatchdogWakeUp();
    char stale[64]; // what an earlier signal, or the stop of an earlier watchdog, left there
    while (gWatchdogRead >= 0 && ::read(gWatchdogRead, stale, sizeof stale) > 0) {
    }

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (signal == SIGTERM || previous.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
    const auto catchWhereDefault = [&action](int signal) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_DFL && !(previous.sa_flags & SA_SIGINFO))
            ::sigaction(signal, &action, nullptr);
    };
    for (const int signal : kOtherEndingSignals)
        catchWhereDefault(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        catchWhereDefault(signal);

    struct sigaction brokenPipe {};
    brokenPipe.sa_handler = onBrokenPipe;
    sigemptyset(&brokenPipe.sa_mask);
    brokenPipe.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &brokenPipe, nullptr);
}

WaysOut::WaysOut(QObject* parent)
    : QObject(parent)
{
    catchTerminationSignals();
    openWakeUp();
    if (gWakeUpRead >= 0) {
        mNotifier = new QSocketNotifier(gWakeUpRead, QSocketNotifier::Read, this);
        connect(mNotifier, &QSocketNotifier::activated, this, &WaysOut::takeSignal);
    }
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { commitData(); });
}

WaysOut::~WaysOut()
{
    detach();
    if (mWatchdog.joinable()) {
        gWatchdogStop = true;
        const char byte = 0;
        [[maybe_unused]] const auto ignored = ::write(gWatchdogWrite, &byte, 1);
        mWatchdog.join();
        gWatchdogStop = false;
    }
    gDisplayConnection = -1;
    // The handlers stay: a signal in the program's last moments, after the list was saved, must
    // not end it with a code that says it failed. From here on they only raise the flag.
    const int wakeUpWrite = gWakeUpWrite.exchange(-1);
    for (const int fd : {gWakeUpRead, wakeUpWrite})
        if (fd >= 0)
            ::close(fd);
    gWakeUpRead = -1;
    gHandlersInstalled = false;
}

void WaysOut::attach(std::function<std::optional<std::string>(bool goingOn)> save,
                     const EntryList& list, const QWidget& mainWindow)
{
    mSave = std::move(save);
    mList = &list;
    mMainWindow = &mainWindow;
    qApp->installEventFilter(this);
    mTitle = Application::title().toStdString();
    gGuiThread = std::this_thread::get_id();
    gWayOutResult = WayOut::NotYet;
    gAttached = this;
    gPreviousMessageHandler = qInstallMessageHandler(&WaysOut::onMessage);
    static const bool exitHookRegistered = std::atexit(&WaysOut::onProcessExit) == 0;
    Q_UNUSED(exitHookRegistered);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && x11 && x11->connection()) {
        gDisplayConnection = xcb_get_file_descriptor(x11->connection());
        mOutsideDestroy = std::make_unique<OutsideDestroy>(mainWindow, [this] { end(); });
        qApp->installNativeEventFilter(mOutsideDestroy.get());
    }
    if (gWatchdogRead >= 0 && !mWatchdog.joinable()) {
        try {
            mWatchdog = std::thread(watchOverTheWayOut);
        } catch (const std::system_error&) { // no thread: a stuck GUI thread stays stuck
        }
    }
    if (mEndAsked)
        saveOnTheWayOut();
}

void WaysOut::detach()
{
    if (qApp) {
        qApp->removeEventFilter(this);
        if (mOutsideDestroy)
            qApp->removeNativeEventFilter(mOutsideDestroy.get());
    }
    WaysOut* self = this;
    if (gAttached.compare_exchange_strong(self, nullptr))
        qInstallMessageHandler(gPreviousMessageHandler);
}

int WaysOut::finish(int loopCode)
{
    if (!mEnded) {
        mExitCode = loopCode;
        if (mMainWindow && mMainWindow->isVisible()) {
            mEnded = true;
            if (!saveOrRescue())
                mExitCode = 1;
        }
    }
    detach();
    return mExitCode;
}

void WaysOut::takeSignal()
{
    char bytes[64];
    if (gWakeUpRead >= 0)
        while (::read(gWakeUpRead, bytes, sizeof bytes) > 0) {
        }
    if (gSignalled) {
        gSignalTaken = true;
        end();
    }
}

void WaysOut::commitData()
{
    // Also sent for a checkpoint, after which the session goes on: save, and keep running.
    if (mSave && !mEnded)
        saveOrRescue(true);
}

void WaysOut::end()
{
    if (mEnded)
        return;
    if (!mSave) {
        // The main window is still being made, and its start-up error box is open: leave the
        // box's loop; attach() saves once the window is there.
        mEndAsked = true;
        QCoreApplication::exit(0);
        return;
    }
    saveOnTheWayOut();
    QCoreApplication::exit(mExitCode);
}

bool WaysOut::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::Quit && !mEnded && mMainWindow->isVisible()) {
        end();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool WaysOut::saveOrRescue(bool goingOn)
{
    const FreedDescriptors forTheSave;
    const std::optional<std::string> failure = mSave(goingOn);
    if (!failure)
        return true;
    std::string told;
    try {
        told = mTitle + ": the list is kept in " + writeRescueCopy(*mList);
    } catch (const std::exception& error) {
        told = mTitle + ": " + error.what() + ": the list could not be kept anywhere";
    }
    // A word only now: standard error may be a pipe that nobody reads, or a full one.
    std::cerr << *failure << '\n' << told << std::endl;
    return false;
}

void WaysOut::saveOnTheWayOut()
{
    if (mEnded || !mSave)
        return;
    mEnded = true;
    mExitCode = saveOrRescue() ? 0 : 1;
    gWayOutResult = mExitCode == 0 ? WayOut::Saved : WayOut::Failed;
}

// Saves on the GUI thread, which owns the list; another thread asks it and waits. Should the GUI
// thread not come to it, the list stays unsaved rather than read by two threads at once.
void WaysOut::saveOnTheGuiThread(bool inExit)
{
    if (std::this_thread::get_id() != gGuiThread) {
        if (qApp == nullptr || gAttached.load() == nullptr)
            return;
        const auto done = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            qApp,
            [done] {
                saveOnTheGuiThread(false);
                *done = true;
            },
            Qt::QueuedConnection);
        using namespace std::chrono_literals;
        for (auto waited = 0ms; waited < 30s && !*done; waited += 10ms)
            std::this_thread::sleep_for(10ms);
        return;
    }
    const std::lock_guard lock(gWayOut);
    WaysOut* attached = gAttached.load();
    if (attached == nullptr)
        return;
    if (!inExit) {
        attached->saveOnTheWayOut();
        return;
    }
    // exit() has run this thread's thread-local destructors already (the collation's buffers
    // among them): the save runs on a thread of its own, with its own, while this one waits in
    // exit() and touches nothing.
    try {
        std::thread([attached] { attached->saveOnTheWayOut(); }).join();
    } catch (const std::system_error&) {
        attached->saveOnTheWayOut(); // no thread to be had: what there is of this one
    }
}

// The toolkit ends the process with code 1 because the display went away; once the list is
// saved, the program ends as any way out that saved does.
void WaysOut::endIfSaved()
{
    if (gWayOutResult == WayOut::Saved) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

void WaysOut::onProcessExit()
{
    saveOnTheGuiThread(true);
    endIfSaved();
}

void WaysOut::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The list is saved before the warning is passed on: standard error may be a pipe nobody
    // reads, or a full one. The list belongs to the GUI thread, so the save runs there. Qt may
    // find the connection broken on a thread of its own (Wayland's event reader), which then
    // waits for the GUI thread's save.
    const bool displayLost = isDisplayLost(type, text);
    if (displayLost)
        saveOnTheGuiThread(false);
    if (gPreviousMessageHandler)
        gPreviousMessageHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
    if (displayLost)
        endIfSaved();
}

} // namespace lendlist
