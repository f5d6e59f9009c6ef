/*
 * These tests cover two things. The first is how splitDataText cuts raw bytes into lines. The
 * second is how DataFile loads "Data.bvk" from the working directory into a sorted EntryList and
 * saves it back with CRLF after each line. Save failures come out as StoreError messages, which
 * the fixture turns into strings. The saving tests check that a replaced file keeps its
 * permissions and symbolic link, leaves no temporary file, refuses a read-only file, and first
 * keeps an unreadable file under a new backup name.
 */
#include "store/data_file.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include "working_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace lendlist;
using lendlist::testing::readBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

struct ReadCase {
    const char* name;
    std::string bytes;
    Lines lines;
    friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

class SplitDataText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SplitDataText, ReadsLeniently) { EXPECT_EQ(splitDataText(GetParam().bytes), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Bytes, SplitDataText,
    ::testing::Values(ReadCase{"crlf", "b\r\na\r\n", {"b", "a"}},
                      ReadCase{"lf", "b\na\n", {"b", "a"}},
                      ReadCase{"cr", "b\ra\r", {"b", "a"}},
                      ReadCase{"lf_cr_is_two_ends", "a\n\rb", {"a", "", "b"}},
                      ReadCase{"two_ends_give_an_empty_line", "a\r\n\r\nb", {"a", "", "b"}},
                      ReadCase{"no_final_end", "a\r\nb", {"a", "b"}},
                      ReadCase{"nul_ends_the_text", std::string("a\r\n\0b\r\n", 7), {"a"}},
                      ReadCase{"nul_inside_a_line", std::string("ab\0c", 4), {"ab"}},
                      ReadCase{"empty", "", {}},
                      ReadCase{"begins_with_nul", std::string("\0a", 2), {}},
                      ReadCase{"lone_end", "\r\n", {""}},
                      ReadCase{"other_bytes_are_text", "\t\x01\xff\x80 ", {"\t\x01\xff\x80 "}}),
    [](const auto& info) { return std::string(info.param.name); });

class DataFileTest : public ::testing::Test {
protected:
    // Returns the StoreError's text, or "no error" when the action succeeds; any other exception
    // passes through to the test.
    std::string messageOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const StoreError& error) {
            return error.what();
        }
        return "no error";
    }

    // The tests treat folder.path() as the working directory in which "Data.bvk" is resolved.
    lendlist::testing::WorkingFolder folder;
    EntryList list{Collation("en_US")};
    DataFile file;
};

} // namespace

TEST_F(DataFileTest, NoFileLoadsNothingAndSavingCreatesAnEmptyFile)
{
    EXPECT_FALSE(file.exists());
    file.load(list);
    EXPECT_EQ(list.count(), 0);
    file.save(list);
    EXPECT_TRUE(fs::exists("Data.bvk"));
    EXPECT_EQ(fs::file_size("Data.bvk"), 0u);
}

TEST_F(DataFileTest, LoadSortsAndSaveWritesCrLfAfterEveryLine)
{
    writeBytes("Data.bvk", "b\na\r\rc");
    file.load(list);
    // "b\na\r\rc" gives the lines b, a, an empty line and c; loading sorts them, and the empty
    // line comes first.
    EXPECT_EQ(list.allLines(), (Lines{"", "a", "b", "c"}));
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), "\r\na\r\nb\r\nc\r\n");
}

TEST_F(DataFileTest, BytesOfEveryValueSurviveARoundTrip)
{
    std::string line;
    // Every byte except CR, LF and NUL goes into one line, since NUL would end the text on load.
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\r' && byte != '\n')
            line += static_cast<char>(byte);
    writeBytes("Data.bvk", line + "\r\n" + std::string(80, 'x') + "\r\n");
    file.load(list);
    file.save(list);
    EntryList again{Collation("en_US")};
    DataFile().load(again);
    EXPECT_EQ(again.allLines(), list.allLines());
    // The expected size is that line plus CRLF plus 80 bytes plus CRLF, so not one byte may be
    // added or dropped.
    EXPECT_EQ(fs::file_size("Data.bvk"), line.size() + 2 + 80 + 2);
}

TEST_F(DataFileTest, AFolderOfThatNameCountsAsAbsentAndCannotBeWritten)
{
    fs::create_directory("Data.bvk");
    EXPECT_FALSE(file.exists());
    file.load(list);
    EXPECT_EQ(messageOf([&] { file.save(list); }), "Cannot create file Data.bvk");
    EXPECT_TRUE(fs::is_directory("Data.bvk"));
}

TEST_F(DataFileTest, AReadOnlyFileIsNeverReplacedNotEvenByRoot)
{
    writeBytes("Data.bvk", "keep\r\n");
    ::chmod("Data.bvk", 0444);
    list.addLine("new");
    // The file must stay refused and unchanged whatever user runs the test, even one whom the
    // permission bits do not stop.
    EXPECT_EQ(messageOf([&] { file.save(list); }), "Cannot create file Data.bvk");
    EXPECT_EQ(readBytes("Data.bvk"), "keep\r\n");
    ::chmod("Data.bvk", 0644);
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), "new\r\n");
}

TEST_F(DataFileTest, SavingKeepsPermissionsAndLeavesNoTemporaryFile)
{
    writeBytes("Data.bvk", "a\r\n");
    ::chmod("Data.bvk", 0640);
    file.load(list);
    list.addLine("b");
    file.save(list);
    EXPECT_EQ(fs::status("Data.bvk").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The folder holds only "Data.bvk" afterwards, so no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(DataFileTest, ASymbolicLinkKeepsPointingAtTheReplacedFile)
{
    fs::create_directory("real");
    writeBytes("real/list.txt", "a\r\n");
    fs::create_symlink("real/list.txt", "Data.bvk");
    file.load(list);
    list.addLine("b");
    file.save(list);
    EXPECT_TRUE(fs::is_symlink("Data.bvk"));
    // The save writes through the link into its target and leaves the link itself in place.
    EXPECT_EQ(readBytes("real/list.txt"), "a\r\nb\r\n");
}

TEST_F(DataFileTest, AnUnreadableFileIsKeptBeforeTheFirstSave)
{
    // A link that leads nowhere exists but cannot be opened, for root too.
    fs::create_symlink("missing-target", "Data.bvk");
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(messageOf([&] { file.load(list); }), "Cannot open file Data.bvk");
    EXPECT_EQ(list.count(), 0);
    // The name ".unread" is already taken, by a dangling link, so the unreadable file must be kept
    // under ".unread-2".
    fs::create_symlink("earlier", "Data.bvk.unread"); // an earlier backup is never overwritten

    list.addLine("new");
    file.save(list);
    EXPECT_EQ(file.keptUnreadFile(), "Data.bvk.unread-2");
    EXPECT_EQ(fs::read_symlink("Data.bvk.unread-2"), "missing-target");
    EXPECT_EQ(fs::read_symlink("Data.bvk.unread"), "earlier");
    EXPECT_EQ(readBytes("Data.bvk"), "new\r\n");

    file.save(list); // once kept, later saves keep nothing more
    // symlink_status is used so that even a dangling link named ".unread-3" would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status("Data.bvk.unread-3")));
}

TEST_F(DataFileTest, TheFileIsResolvedInTheWorkingDirectoryAtEachAccess)
{
    writeBytes("Data.bvk", "here\r\n");
    file.load(list);
    fs::create_directory("elsewhere");
    fs::current_path("elsewhere");
    file.save(list);
    // The save after changing directory writes a new "Data.bvk" in "elsewhere" holding the loaded
    // line.
    EXPECT_EQ(readBytes("Data.bvk"), "here\r\n");
    // Changing back leaves the working folder as the later steps of the fixture expect it.
    fs::current_path(folder.path());
}
