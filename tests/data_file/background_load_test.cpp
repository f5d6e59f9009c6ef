#include "data_file/background_load.h"
#include "data_file/thread_without_signals.h"
#include "store/store_error.h"

#include "working_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using namespace lendlist;
using lendlist::testing::namesIn;
using lendlist::testing::readBytes;
using lendlist::testing::writeBytes;

namespace {

using Lines = std::vector<std::string>;

std::string messageOf(const std::exception_ptr& error)
{
    if (!error)
        return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const StoreError& thrown) {
        return thrown.what();
    }
}

class BackgroundLoadTest : public ::testing::Test {
protected:
    lendlist::testing::WorkingFolder folder;
};

// The file comes back knowing what it read: the next save replaces it instead of keeping it
// aside as a file that another program changed.
TEST_F(BackgroundLoadTest, HandsOverTheListAndTheFileThatReadIt)
{
    writeBytes("Data.bvk", "pear\r\napple\r\n");
    BackgroundLoad load;
    BackgroundLoad::Loaded loaded = load.take();
    EXPECT_EQ(messageOf(loaded.error), "no error");
    EXPECT_EQ(loaded.list->allLines(), (Lines{"apple", "pear"}));

    loaded.list->addLine("fig");
    loaded.file->save(*loaded.list);
    EXPECT_EQ(readBytes("Data.bvk"), "apple\r\nfig\r\npear\r\n");
    EXPECT_EQ(namesIn(folder.path()), (lendlist::testing::Names{"Data.bvk"}));
}

TEST_F(BackgroundLoadTest, WithoutAFileTheListIsEmpty)
{
    BackgroundLoad load;
    BackgroundLoad::Loaded loaded = load.take();
    EXPECT_EQ(messageOf(loaded.error), "no error");
    EXPECT_EQ(loaded.list->count(), 0);
}

// The error is the caller's to report, on its own thread; the file stays at risk, so that the
// first save keeps it aside.
TEST_F(BackgroundLoadTest, HandsOverTheLoadsError)
{
    // A link to itself exists but cannot be opened, for root too.
    std::filesystem::create_symlink("Data.bvk", "Data.bvk");
    BackgroundLoad load;
    BackgroundLoad::Loaded loaded = load.take();
    EXPECT_EQ(messageOf(loaded.error), "Cannot open file Data.bvk");
    EXPECT_EQ(loaded.list->count(), 0);
    EXPECT_FALSE(loaded.file->fullyRead());
}

// A long list sorts on threads of its own, started from the loading thread.
TEST_F(BackgroundLoadTest, LoadsALongList)
{
    std::string text;
    for (int n = 99'999; n >= 0; --n)
        text += "line " + std::to_string(100'000 + n) + "\r\n";
    writeBytes("Data.bvk", text);
    BackgroundLoad load;
    BackgroundLoad::Loaded loaded = load.take();
    ASSERT_EQ(loaded.list->count(), 100'000);
    EXPECT_EQ(loaded.list->lineAt(0), "line 100000");
    EXPECT_EQ(loaded.list->lineAt(99'999), "line 199999");
}

} // namespace

// The load's thread leaves the termination signals to the main thread's handlers, and only those:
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
