#include "session_end.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gSignalSockets[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(gSignalSockets[0], &byte, 1);
}

} // namespace

SessionEnd::SessionEnd(std::function<bool()> save, QObject* parent)
    : QObject(parent)
    , mSave(std::move(save))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalSockets) == 0) {
        mNotifier = new QSocketNotifier(gSignalSockets[1], QSocketNotifier::Read, this);
        connect(mNotifier, &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            [[maybe_unused]] const auto ignored = ::read(gSignalSockets[1], &byte, 1);
            end();
        });
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(signal, &action, nullptr);
    }
    // The session manager asks before logging out: save then, and let the session go on.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { end(); });
}

SessionEnd::~SessionEnd()
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        std::signal(signal, SIG_DFL);
    for (int& fd : gSignalSockets) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SessionEnd::end()
{
    if (mEnded)
        return;
    mEnded = true;
    const bool saved = mSave();
    QCoreApplication::exit(saved ? 0 : 1);
}
