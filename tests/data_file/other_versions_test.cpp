// Two computers, one list: the conflict copies a sync tool leaves beside the file, and the base
// kept in the state folder that merges them three ways.
#include "data_file/base_store.h"
#include "data_file/conflict_copies.h"
#include "data_file/data_file.h"
#include "store/entry_list.h"

#include "working_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace lendlist;
using lendlist::testing::Names;
using lendlist::testing::namesIn;
using lendlist::testing::readBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

struct NameCase {
    const char* name;
    bool copy;
};

class ConflictCopyName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ConflictCopyName, IsRecognised)
{
    const lendlist::testing::WorkingFolder folder;
    writeBytes("Data.bvk", "");
    writeBytes(GetParam().name, "");
    const std::vector<std::string> copies = conflictCopiesBeside("Data.bvk");
    EXPECT_EQ(std::find(copies.begin(), copies.end(), GetParam().name) != copies.end(),
              GetParam().copy);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ConflictCopyName,
    ::testing::Values(NameCase{"Data.sync-conflict-20261218-013000-ABCDEFG.bvk", true},
                      NameCase{"Data.sync-conflict-20261218-013000.bvk", true},
                      NameCase{"Data (conflicted copy 2026-12-18 013000).bvk", true},
                      NameCase{"Data (conflicted copy anna 2026-12-18 013000).bvk", true},
                      NameCase{"Data_conflict-20261218-013000.bvk", true},
                      NameCase{"Data (laptop's conflicted copy 2026-12-18).bvk", true},
                      NameCase{"Data (laptop's conflicted copy 2026-12-18 (1)).bvk", true},
                      NameCase{"Data (conflict_on_2026-12-18).bvk", true},
                      NameCase{"Data (conflict #1_on_2026-12-18).bvk", true},
                      NameCase{"Data.bvk", false}, NameCase{"Data.bvk.unread", false},
                      NameCase{"Data.sync-conflict-2026-ABC.bvk", false},
                      NameCase{"Other.sync-conflict-20261218-013000-ABCDEFG.bvk", false},
                      NameCase{"Data.sync-conflict-20261218-013000-ABCDEFG.txt", false},
                      NameCase{"Data (copy).bvk", false}, NameCase{"Data (1).bvk", false},
                      NameCase{"Data.bvk.saving-12-abcdef", false}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

std::string text(const Lines& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// One computer: its own synced folder and state folder, and the program's list and file there.
class Computer {
public:
    explicit Computer(const std::string& name)
        : mFolder(name)
        , mState(fs::absolute(name + "-state"))
    {
        fs::create_directory(mFolder);
    }

    std::string file(const std::string& name = "Data.bvk") const { return mFolder + "/" + name; }
    Names names() const { return namesIn(mFolder); }
    Names kept() const
    {
        return fs::exists(mState / "lendlist") ? namesIn(mState / "lendlist") : Names{};
    }

    // Starts the program: the load, with the conflict copies it takes in.
    void start()
    {
        use();
        list.emplace(Collation("en_US"));
        data.emplace(file());
        data->load(*list);
    }
    void close()
    {
        use();
        data->save(*list);
    }
    // A run that edits, as the user does: start, delete and add lines, close.
    void run(const Lines& lines)
    {
        start();
        edit(lines);
        close();
    }
    void edit(const Lines& lines)
    {
        while (list->count() > 0)
            list->deleteLine(0);
        for (const std::string& line : lines)
            list->addLine(line);
    }

    std::optional<EntryList> list;
    std::optional<DataFile> data;

private:
    void use() const { ::setenv("XDG_STATE_HOME", mState.c_str(), 1); }

    std::string mFolder;
    fs::path mState;
};

class TwoComputers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* state = std::getenv("XDG_STATE_HOME"))
            mOldState = state;
        writeBytes(laptop.file(), text(kStart));
        writeBytes(desktop.file(), text(kStart));
    }
    void TearDown() override
    {
        mOldState ? ::setenv("XDG_STATE_HOME", mOldState->c_str(), 1)
                  : ::unsetenv("XDG_STATE_HOME");
    }

    // What a sync tool does when both changed the file: the desktop's version keeps the name
    // on both, the laptop's becomes the conflict copy on both.
    void syncWithConflict(const std::string& copyName)
    {
        const std::string theirs = readBytes(desktop.file());
        const std::string ours = readBytes(laptop.file());
        for (const Computer* computer : {&laptop, &desktop}) {
            writeBytes(computer->file(), theirs);
            writeBytes(computer->file(copyName), ours);
        }
    }

    static inline const Lines kStart{"Anvil Bo", "Drill Anna", "Saw Dan"};
    static inline const Lines kLaptop{"Anvil Bo", "Drill Gus", "Kite Finn"};
    static inline const Lines kDesktop{"Drill Anna", "Saw Dan", "Lamp Hal"};
    static inline const Lines kMerged{"Drill Gus", "Kite Finn", "Lamp Hal"};
    static inline const char kCopy[] = "Data.sync-conflict-20261218-013000-LAPTOP7.bvk";

    lendlist::testing::WorkingFolder folder;
    Computer laptop{"laptop"};
    Computer desktop{"desktop"};
    std::optional<std::string> mOldState;
};

} // namespace

// Both computers edit apart; the sync tool keeps one version and a conflict copy of the other on
// both. A start on each merges three ways against what both loaded: each computer's adds,
// deletes and edits are kept, both end with the same list, and the copy has left the folder for
// the state folder, where it is kept.
TEST_F(TwoComputers, BothEndWithEachOthersChangesAfterAConflict)
{
    laptop.run(kLaptop);
    desktop.run(kDesktop);
    syncWithConflict(kCopy);

    laptop.start();
    EXPECT_EQ(laptop.list->allLines(), kMerged);
    std::vector<DataFile::TakenIn> notices = laptop.data->takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].name, kCopy);
    EXPECT_TRUE(notices[0].baseKnown);
    EXPECT_EQ(notices[0].added, 2u);   // to the desktop's list, which the file held: Gus, Finn
    EXPECT_EQ(notices[0].removed, 2u); // Anna, Dan
    laptop.close();
    EXPECT_EQ(readBytes(laptop.file()), text(kMerged));
    EXPECT_EQ(laptop.names(), Names{"Data.bvk"});
    EXPECT_TRUE(laptop.kept().contains(kCopy));
    EXPECT_TRUE(laptop.data->takeNotices().empty()); // told once

    desktop.start();
    EXPECT_EQ(desktop.list->allLines(), kMerged);
    desktop.close();
    EXPECT_EQ(readBytes(desktop.file()), text(kMerged));
    EXPECT_EQ(desktop.names(), Names{"Data.bvk"});
}

// The same the other way round: the laptop's version keeps the name.
TEST_F(TwoComputers, ConvergeWhicheverVersionKeptTheName)
{
    laptop.run(kLaptop);
    desktop.run(kDesktop);
    const std::string laptops = readBytes(laptop.file());
    const std::string desktops = readBytes(desktop.file());
    for (const Computer* computer : {&laptop, &desktop}) {
        writeBytes(computer->file(), laptops);
        writeBytes(computer->file("Data (conflicted copy 2026-12-18 013000).bvk"), desktops);
    }
    desktop.start();
    desktop.close();
    laptop.start();
    laptop.close();
    EXPECT_EQ(readBytes(laptop.file()), text(kMerged));
    EXPECT_EQ(readBytes(desktop.file()), text(kMerged));
}

// A copy whose base is not known (the laptop's program never saved this file): nothing is lost,
// every entry of both is kept, and the notice says so.
TEST_F(TwoComputers, WithoutABaseEveryEntryOfBothIsKept)
{
    writeBytes(laptop.file(), text(kDesktop));
    writeBytes(laptop.file(kCopy), text(kLaptop));
    laptop.start();
    EXPECT_EQ(laptop.list->allLines(),
              (Lines{"Anvil Bo", "Drill Anna", "Drill Gus", "Kite Finn", "Lamp Hal", "Saw Dan"}));
    const std::vector<DataFile::TakenIn> notices = laptop.data->takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].baseKnown);
    laptop.close();
    EXPECT_EQ(laptop.names(), Names{"Data.bvk"});
}

// A copy that holds the lines the list started from, in another order and with other line ends,
// is our own version: it brings nothing, and needs no base.
TEST_F(TwoComputers, ACopyOfTheVersionStartedFromBringsNothing)
{
    writeBytes(laptop.file(kCopy), "Saw Dan\nDrill Anna\nAnvil Bo\n");
    laptop.start();
    EXPECT_EQ(laptop.list->allLines(), kStart);
    const std::vector<DataFile::TakenIn> notices = laptop.data->takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].baseKnown);
    EXPECT_EQ(notices[0].added + notices[0].removed, 0u);
}

// While the laptop's program runs, the sync tool sets its last save aside and puts the desktop's
// version at the name: the save merges that version against what both started from, so the
// laptop's earlier changes are not taken for the desktop's deletes.
TEST_F(TwoComputers, AVersionSetAsideWhileRunningIsMergedAgainstItsOwnStart)
{
    laptop.start();
    laptop.edit(kLaptop);
    laptop.data->save(*laptop.list, DataFile::Then::GoOn); // a checkpoint
    desktop.run(kDesktop);
    syncWithConflict(kCopy);
    laptop.list->addLine("Vase Eve");
    laptop.close();
    EXPECT_EQ(readBytes(laptop.file()), text({"Drill Gus", "Kite Finn", "Lamp Hal", "Vase Eve"}));
    EXPECT_EQ(laptop.names(), Names{"Data.bvk"});
}

// The base is the user's alone: a private folder and file. A base that is cut, or from another
// file, reads as none.
TEST_F(TwoComputers, TheBaseIsPrivateAndADamagedOneReadsAsNone)
{
    laptop.run(kLaptop);
    const std::string baseFolder = BaseStore::folder();
    ASSERT_FALSE(baseFolder.empty());
    EXPECT_EQ(fs::status(baseFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    std::vector<fs::path> bases;
    for (const auto& entry : fs::directory_iterator(baseFolder))
        if (entry.path().filename().string().starts_with("base-"))
            bases.push_back(entry.path());
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(fs::status(bases[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const BaseStore store(realPathOf(laptop.file()));
    ASSERT_TRUE(store.read());
    EXPECT_EQ(store.read()->startedFrom.size(), kStart.size());
    EXPECT_FALSE(BaseStore(realPathOf(desktop.file())).read());
    fs::resize_file(bases[0], fs::file_size(bases[0]) - 3);
    EXPECT_FALSE(store.read());
}
