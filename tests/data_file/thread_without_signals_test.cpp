#include "data_file/thread_without_signals.h"

#include <gtest/gtest.h>

#include <csignal>

using lendlist::threadWithoutSignals;

// A worker thread leaves the termination signals to the main thread's handlers, and only those:
// a crash on it must still end the program with its report.
TEST(ThreadWithoutSignals, BlocksTheTerminationSignalsAndNoOthers)
{
    sigset_t mask;
    sigemptyset(&mask);
    threadWithoutSignals([&mask] { pthread_sigmask(SIG_SETMASK, nullptr, &mask); }).join();
    for (const int handled : {SIGTERM, SIGHUP, SIGINT})
        EXPECT_TRUE(sigismember(&mask, handled)) << handled;
    for (const int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        EXPECT_FALSE(sigismember(&mask, crash)) << crash;
}
