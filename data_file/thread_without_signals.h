#pragma once

#include <csignal>
#include <pthread.h>
#include <thread>
#include <utility>

namespace lendlist {

// Starts a thread that takes none of the termination signals the program handles: their
// handlers run on its main thread. Every other signal stays as it was, so that a crash on the
// thread (SIGSEGV, SIGBUS, ...) still ends the program with its report. Throws
// std::system_error where no thread can be made.
template <typename Work> std::jthread threadWithoutSignals(Work&& work)
{
    sigset_t handled, previous;
    sigemptyset(&handled);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&handled, signal);
    pthread_sigmask(SIG_BLOCK, &handled, &previous); // the new thread starts with this mask
    try {
        std::jthread thread(std::forward<Work>(work));
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return thread;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
}

} // namespace lendlist
