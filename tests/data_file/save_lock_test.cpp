// Two saves of one file take turns: the lock lies where the file really is, and a save waits for
// it, giving up only on a way out, and then saying so.

#include "data_file/data_file.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include "working_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <string>
#include <sys/file.h>
#include <unistd.h>

using namespace lendlist;
using lendlist::testing::readBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

// What another lendlist saving in `folder` holds for the length of its save.
class HeldLock {
public:
    explicit HeldLock(const fs::path& folder)
        : mFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        EXPECT_EQ(::flock(mFd, LOCK_EX), 0);
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    void release()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }

private:
    int mFd;
};

// Two folders whose Data.bvk are links to one file in a third, and the list loaded in the first.
class OneFileTwoNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories("real");
        fs::create_directories("first");
        fs::create_directories("second");
        writeBytes("real/list.txt", "a\r\n");
        fs::create_symlink("../real/list.txt", "first/Data.bvk");
        fs::create_symlink("../real/list.txt", "second/Data.bvk");
        fs::current_path("first");
        file.load(list);
        list.addLine("b");
    }

    lendlist::testing::WorkingFolder folder;
    EntryList list{Collation("")};
    DataFile file;
};

} // namespace

// The other lendlist saves through the second name: its lock is on the folder of the file.
TEST_F(OneFileTwoNames, ASaveWaitsForAnotherSaveOfTheSameFile)
{
    HeldLock other(folder.path() / "real");
    auto saved = std::async(std::launch::async, [this] { file.save(list); });
    EXPECT_EQ(saved.wait_for(std::chrono::seconds(4)), std::future_status::timeout)
        << "the save did not wait for the other";
    EXPECT_EQ(readBytes(folder.path() / "real/list.txt"), "a\r\n");

    other.release();
    saved.get();
    EXPECT_EQ(readBytes(folder.path() / "real/list.txt"), "a\r\nb\r\n");
}

// A way out cannot wait for ever: it fails, with a message, and leaves the file to the other.
TEST_F(OneFileTwoNames, AWayOutGivesUpOnAnotherSaveAndSaysSo)
{
    HeldLock other(folder.path() / "real");
    std::string message = "no error";
    try {
        file.save(list, DataFile::Then::End, DataFile::Waiting::Briefly);
    } catch (const StoreError& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "Cannot create file Data.bvk");
    EXPECT_EQ(readBytes(folder.path() / "real/list.txt"), "a\r\n");
}
