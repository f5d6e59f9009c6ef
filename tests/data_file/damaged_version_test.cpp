// Damage is not deletion: a version of the file that another program left empty, cut inside a
// line or still being written, or one that would remove most of the list.
#include "data_file/data_file.h"
#include "data_file/rescue_copy.h"
#include "store/entry_list.h"

#include "working_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace lendlist;
using lendlist::testing::readBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

std::string lines(int from, int to)
{
    std::string text;
    for (int n = from; n < to; ++n)
        text += "entry " + std::to_string(1000 + n) + "\r\n";
    return text;
}

std::vector<fs::path> rescueCopies()
{
    std::vector<fs::path> copies;
    if (fs::is_directory(rescueFolder()))
        for (const auto& entry : fs::directory_iterator(rescueFolder()))
            if (entry.path().filename().string().starts_with("Data.bvk.rescue-"))
                copies.push_back(entry.path());
    return copies;
}

class DamagedVersion : public ::testing::Test {
protected:
    // Rescue copies go to the working folder's own state folder.
    void SetUp() override
    {
        if (const char* state = std::getenv("XDG_STATE_HOME"))
            mOldState = state;
        ::setenv("XDG_STATE_HOME", (folder.path() / "state").c_str(), 1);
        writeBytes("Data.bvk", lines(0, 300));
        file.load(list);
    }
    void TearDown() override
    {
        mOldState ? ::setenv("XDG_STATE_HOME", mOldState->c_str(), 1)
                  : ::unsetenv("XDG_STATE_HOME");
    }
    std::optional<std::string> mOldState;

    lendlist::testing::WorkingFolder folder;
    EntryList list{Collation("en_US")};
    DataFile file;
};

struct DamageCase {
    const char* name;
    std::string theirs;
    std::string saved; // after the 300 lines
};

class DamagedFile : public DamagedVersion, public ::testing::WithParamInterface<DamageCase> {};

// Taken as damage: no entry goes, whole lines that came with it stay, the list as shown is kept
// in a rescue copy and the user is told.
TEST_P(DamagedFile, RemovesNothingAndTheShownListIsRescued)
{
    writeBytes("Data.bvk", GetParam().theirs);
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), lines(0, 300) + GetParam().saved);
    const std::vector<DataFile::Damage> damage = file.takeDamage();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_TRUE(damage[0].damaged);
    EXPECT_EQ(damage[0].removed, 0u);
    ASSERT_EQ(rescueCopies().size(), 1u);
    EXPECT_EQ(readBytes(rescueCopies()[0]), lines(0, 300));
}

INSTANTIATE_TEST_SUITE_P(Versions, DamagedFile,
                         ::testing::Values(DamageCase{"emptied", "", ""},
                                           DamageCase{"only_a_nul", std::string(1, '\0'), ""},
                                           DamageCase{"cut_inside_a_line", lines(0, 10) + "entr",
                                                      ""},
                                           DamageCase{"cut_after_a_new_line",
                                                      lines(0, 10) + "new\r\nentry 10", "new\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another computer deleted most of the list: merged, but never without a word and a rescue copy
// of what was shown.
TEST_F(DamagedVersion, AVersionThatRemovesMostIsMergedAfterARescueCopy)
{
    writeBytes("Data.bvk", lines(0, 50));
    list.addLine("mine");
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), lines(0, 50) + "mine\r\n");
    const std::vector<DataFile::Damage> damage = file.takeDamage();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_FALSE(damage[0].damaged);
    EXPECT_EQ(damage[0].removed, 250u);
    EXPECT_EQ(damage[0].shown, 301u);
    ASSERT_EQ(rescueCopies().size(), 1u);
    EXPECT_EQ(readBytes(rescueCopies()[0]), lines(0, 300) + "mine\r\n");
}

TEST_F(DamagedVersion, AnOrdinaryMergeNeedsNoWord)
{
    writeBytes("Data.bvk", lines(0, 299) + "theirs\r\n");
    file.save(list);
    EXPECT_TRUE(file.takeDamage().empty());
    EXPECT_TRUE(rescueCopies().empty());
}

// A version being written in place, a line every few milliseconds: the save does not merge half
// of it, it gives up after a moment (the file as the writer leaves it, the list as it was); once
// the writer is done, the save merges the whole of it.
TEST_F(DamagedVersion, AVersionStillBeingWrittenIsWaitedFor)
{
    std::atomic<bool> writing{true};
    std::thread writer([&writing] {
        std::ofstream out("Data.bvk", std::ios::binary | std::ios::app);
        for (int n = 300; n < 300 + 150; ++n) {
            out << lines(n, n + 1) << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        writing = false;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_THROW(file.save(list), StillBeingWritten);
    EXPECT_EQ(list.count(), 300);
    writer.join();
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), lines(0, 450));
}

// A last line whose line end comes a moment later is merged whole.
TEST_F(DamagedVersion, ALineEndThatComesAMomentLaterIsWaitedFor)
{
    writeBytes("Data.bvk", lines(0, 300) + "late");
    std::thread writer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::ofstream("Data.bvk", std::ios::binary | std::ios::app) << "\r\n";
    });
    file.save(list);
    writer.join();
    EXPECT_EQ(readBytes("Data.bvk"), lines(0, 300) + "late\r\n");
    EXPECT_TRUE(file.takeDamage().empty());
}

} // namespace
