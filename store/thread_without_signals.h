#pragma once

#include <csignal>
#include <pthread.h>
#include <thread>
#include <utility>

namespace lendlist {

// Starts a thread that takes no signals: the program's handlers run on its main thread. Throws
// std::system_error where no thread can be made.
template <typename Work> std::jthread threadWithoutSignals(Work&& work)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous); // the new thread starts with this mask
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
