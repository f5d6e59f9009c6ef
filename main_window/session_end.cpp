#include "session_end.h"

#include "application.h"

#include "data_file/rescue_copy.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

// What the signal handler touches: lock-free atomics and a descriptor, nothing else.
std::atomic<bool> gSignalled{false};
std::atomic<int> gWakeUpWrite{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

int gWakeUpRead = -1;
bool gHandlersInstalled = false;

std::atomic<SessionEnd*> gAttached{nullptr};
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
    const int wakeUp = gWakeUpWrite.load();
    if (!gSignalled.exchange(true) && wakeUp >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto ignored = ::write(wakeUp, &byte, 1);
    }
    errno = savedErrno;
}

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

} // namespace

void SessionEnd::catchTerminationSignals()
{
    if (gHandlersInstalled)
        return;
    gHandlersInstalled = true;
    gSignalled = false;
    openWakeUp();

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        // nohup, and a shell that starts a program in the background, ignore these on purpose.
        if (signal == SIGTERM || previous.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

SessionEnd::SessionEnd(QObject* parent)
    : QObject(parent)
{
    catchTerminationSignals();
    openWakeUp();
    if (gWakeUpRead >= 0) {
        mNotifier = new QSocketNotifier(gWakeUpRead, QSocketNotifier::Read, this);
        connect(mNotifier, &QSocketNotifier::activated, this, &SessionEnd::takeSignal);
    }
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { commitData(); });
}

SessionEnd::~SessionEnd()
{
    detach();
    // The handlers stay: a signal in the program's last moments, after the list was saved, must
    // not end it with a code that says it failed. From here on they only raise the flag.
    const int wakeUpWrite = gWakeUpWrite.exchange(-1);
    for (const int fd : {gWakeUpRead, wakeUpWrite})
        if (fd >= 0)
            ::close(fd);
    gWakeUpRead = -1;
    gHandlersInstalled = false;
}

void SessionEnd::attach(std::function<bool(bool goingOn)> save, const lendlist::EntryList& list,
                        const QWidget& mainWindow)
{
    mSave = std::move(save);
    mList = &list;
    mMainWindow = &mainWindow;
    qApp->installEventFilter(this);
    mTitle = Application::title().toStdString();
    gAttached = this;
    gPreviousMessageHandler = qInstallMessageHandler(&SessionEnd::onMessage);
    static const bool exitHookRegistered = std::atexit(&SessionEnd::onProcessExit) == 0;
    Q_UNUSED(exitHookRegistered);
    if (mEndAsked)
        saveOnTheWayOut();
}

void SessionEnd::detach()
{
    if (qApp)
        qApp->removeEventFilter(this);
    SessionEnd* self = this;
    if (gAttached.compare_exchange_strong(self, nullptr))
        qInstallMessageHandler(gPreviousMessageHandler);
}

int SessionEnd::finish(int loopCode)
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

void SessionEnd::takeSignal()
{
    char bytes[64];
    if (gWakeUpRead >= 0)
        while (::read(gWakeUpRead, bytes, sizeof bytes) > 0) {
        }
    if (gSignalled)
        end();
}

void SessionEnd::commitData()
{
    // Also sent for a checkpoint, after which the session goes on: save, and keep running.
    if (mSave && !mEnded)
        saveOrRescue(true);
}

void SessionEnd::end()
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

bool SessionEnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::Quit && !mEnded && mMainWindow->isVisible()) {
        end();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool SessionEnd::saveOrRescue(bool goingOn)
{
    if (mSave(goingOn))
        return true;
    try {
        const std::string path = lendlist::writeRescueCopy(*mList);
        std::cerr << mTitle << ": the list is kept in " << path << std::endl;
    } catch (const std::exception& error) {
        std::cerr << mTitle << ": " << error.what() << ": the list could not be kept anywhere"
                  << std::endl;
    }
    return false;
}

void SessionEnd::saveOnTheWayOut()
{
    if (mEnded || !mSave)
        return;
    mEnded = true;
    mExitCode = saveOrRescue() ? 0 : 1;
}

void SessionEnd::onProcessExit()
{
    const std::lock_guard lock(gWayOut);
    SessionEnd* attached = gAttached.exchange(nullptr);
    if (attached == nullptr)
        return;
    attached->saveOnTheWayOut();
    // The toolkit ends the process with code 1 because the display went away; the list is
    // saved, so the program ends as any way out that saved does.
    if (attached->mExitCode == 0) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

void SessionEnd::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (gPreviousMessageHandler)
        gPreviousMessageHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
    if (isDisplayLost(type, text))
        onDisplayLost();
}

// The list belongs to the GUI thread, so the save runs there. Qt may find the connection
// broken on a thread of its own (Wayland's event reader), which then waits for the GUI thread's
// save: that thread ends the process once the list is saved. Should the GUI thread not come to
// it within a few seconds, it is blocked on the dead connection itself, outside any command
// that changes the list, and the waiting thread saves instead.
void SessionEnd::onDisplayLost()
{
    if (qApp == nullptr || QThread::currentThread() == qApp->thread()) {
        onProcessExit();
        return;
    }
    const auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        qApp,
        [done] {
            onProcessExit();
            *done = true;
        },
        Qt::QueuedConnection);
    using namespace std::chrono_literals;
    for (auto waited = 0ms; waited < 5s && !*done; waited += 10ms)
        std::this_thread::sleep_for(10ms);
    onProcessExit(); // nothing left to do where the GUI thread saved
}
