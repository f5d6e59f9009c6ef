#include "data_file/data_file.h"
#include "data_file/data_text.h"
#include "data_file/line_merge.h"
#include "data_file/list_text.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include "joined_lines.h"
#include "same_bytes.h"
#include "store_error_text.h"
#include "working_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lendlist;
using lendlist::testing::joinDataText;
using lendlist::testing::messageOf;
using lendlist::testing::Names;
using lendlist::testing::namesIn;
using lendlist::testing::readBytes;
using lendlist::testing::sameBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

struct stat statusOf(const fs::path& path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status;
}

bool sameTimes(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string entryLines(int from, int to)
{
    std::string text;
    for (int n = from; n < to; ++n)
        text += "line " + std::to_string(1000 + n) + "\r\n";
    return text;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    Lines lines;
    friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

class SplitDataText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SplitDataText, ReadsLeniently)
{
    const std::vector<std::string_view> lines = splitDataText(GetParam().bytes);
    EXPECT_EQ(Lines(lines.begin(), lines.end()), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, SplitDataText,
    ::testing::Values(ReadCase{"crlf", "b\r\na\r\n", {"b", "a"}},
                      ReadCase{"lf", "b\na\n", {"b", "a"}}, ReadCase{"cr", "b\ra\r", {"b", "a"}},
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
    // Data.bvk a relative link to real/list.txt, which holds "a"; loaded through the link.
    void loadThroughLink()
    {
        fs::create_directory("real");
        writeBytes("real/list.txt", "a\r\n");
        fs::create_symlink("real/list.txt", "Data.bvk");
        file.load(list);
    }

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
    EXPECT_EQ(list.allLines(), (Lines{"", "a", "b", "c"}));
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), "\r\na\r\nb\r\nc\r\n");
}

// The save writes runs of the loaded file's own bytes where they already read as the saved
// text does: only lines followed there by CR LF, in the list's order, and never past the end.
// Saves hold no descriptors afterwards, so that the old file's space comes back.
TEST_F(DataFileTest, SavesLetGoOfTheFilesTheyReplace)
{
    const auto openFiles = [] { return namesIn("/proc/self/fd").size(); };
    writeBytes("Data.bvk", "old\r\n");
    file.load(list);
    const std::size_t before = openFiles();
    for (int save = 0; save < 3; ++save)
        file.save(list);
    EXPECT_EQ(openFiles(), before);
    EXPECT_EQ(readBytes("Data.bvk"), "old\r\n");
}

// Lines "line 000000" and on in CR LF: the first half in reverse (over a megabyte of lines out
// of order), the second in blocks of 8192 lines (about 100 KB) in order but for every third,
// which goes in reverse.
std::string partlyInOrder(int lines)
{
    std::vector<std::string> all;
    for (int n = 0; n < lines; ++n) {
        char line[16];
        std::snprintf(line, sizeof line, "line %06d", n);
        all.emplace_back(line);
    }
    std::reverse(all.begin(), all.begin() + lines / 2);
    constexpr int kBlock = 8192;
    for (int from = lines / 2; from < lines; from += 3 * kBlock)
        std::reverse(all.begin() + from, all.begin() + std::min(from + kBlock, lines));
    std::string bytes;
    for (const std::string& line : all)
        bytes += line + "\r\n";
    return bytes;
}

TEST_F(DataFileTest, SaveWritesTheListWhateverTheLoadedLinesEndedWith)
{
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"sorted", "a\r\nb\r\nc\r\n"},
        {"sorted_without_final_end", "a\r\nb\r\nc"},
        {"mixed_ends_and_order", "c\r\na\r\nb\nd\re\r\n\r\nf"},
        {"text_after_nul", std::string("b\r\na\r\n\0z\r\n", 10)},
        // Megabytes of lines: more than a megabyte of single lines out of order, gathered into
        // pieces, then long runs in order, written as they are, in the order of the list.
        {"megabytes_partly_in_order", partlyInOrder(200000)},
        // A last line without its end is copied, not written from the loaded text: one longer
        // than the writer's pieces fills several of them.
        {"last_line_of_megabytes_without_end", "b\r\na\r\n" + std::string(3 << 20, 'x')},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        writeBytes("Data.bvk", bytes);
        EntryList loaded{Collation("en_US")};
        DataFile data;
        data.load(loaded);
        loaded.addLine("ba");
        loaded.deleteLine(0);
        data.save(loaded);
        EXPECT_TRUE(sameBytes(readBytes("Data.bvk"), joinDataText(loaded.allLines())));
        fs::remove("Data.bvk.unread");
    }
}

// The text goes where the descriptor's offset stands and leaves it where the text ends, as
// plain writes would: a file rewritten in place is cut there.
TEST_F(DataFileTest, TheListTextStartsAndLeavesTheOffsetWhereWritesWould)
{
    for (const int lines : {3, 200001}) {
        SCOPED_TRACE(lines);
        writeBytes("Data.bvk", partlyInOrder(lines));
        EntryList loaded{Collation("en_US")};
        DataFile data;
        data.load(loaded);
        loaded.addLine("line 1");
        const std::string text = joinDataText(loaded.allLines());

        const int fd = ::open("out", O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "before", 6), 6);
        EXPECT_TRUE(writeListText(fd, loaded));
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(6 + text.size()));
        ::close(fd);
        EXPECT_TRUE(sameBytes(readBytes("out"), "before" + text));
    }
}

TEST_F(DataFileTest, BytesOfEveryValueSurviveARoundTrip)
{
    std::string line;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\r' && byte != '\n')
            line += static_cast<char>(byte);
    writeBytes("Data.bvk", line + "\r\n" + std::string(80, 'x') + "\r\n");
    file.load(list);
    file.save(list);
    EntryList again{Collation("en_US")};
    DataFile().load(again);
    EXPECT_EQ(again.allLines(), list.allLines());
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
    EXPECT_EQ(messageOf([&] { file.save(list); }), "Cannot create file Data.bvk");
    EXPECT_EQ(readBytes("Data.bvk"), "keep\r\n");
    ::chmod("Data.bvk", 0644);
    file.save(list); // never loaded: its lines are another writer's, and merged
    EXPECT_EQ(readBytes("Data.bvk"), "keep\r\nnew\r\n");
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
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(DataFileTest, ASymbolicLinkKeepsPointingAtTheReplacedFile)
{
    loadThroughLink();
    list.addLine("b");
    file.save(list);
    EXPECT_TRUE(fs::is_symlink("Data.bvk"));
    EXPECT_EQ(readBytes("real/list.txt"), "a\r\nb\r\n");
}

TEST_F(DataFileTest, AFileRemovedBehindTheLoadedLinkIsWrittenAgainWhereTheLinkLeads)
{
    loadThroughLink();
    fs::remove("real/list.txt");
    file.save(list);
    EXPECT_TRUE(fs::is_symlink("Data.bvk"));
    EXPECT_EQ(readBytes("real/list.txt"), "a\r\n");
}

// The link still says what it said at the load; only the folder it lies in has a new name.
TEST_F(DataFileTest, ARelativeLinkStillServesAfterItsFolderWasRenamed)
{
    loadThroughLink();
    const fs::path moved = folder.path().string() + "-moved";
    fs::rename(folder.path(), moved); // the working directory goes with it
    list.addLine("b");
    const std::string message = messageOf([&] { file.save(list); });
    fs::rename(moved, folder.path());
    EXPECT_EQ(message, "no error");
    EXPECT_EQ(readBytes("real/list.txt"), "a\r\nb\r\n");
}

TEST_F(DataFileTest, ALinkToAFileNotMadeYetLoadsNothingAndTheSaveMakesTheFile)
{
    fs::create_directory("real");
    fs::create_symlink("real/list.txt", "Data.bvk");
    EXPECT_EQ(messageOf([&] { file.load(list); }), "no error");
    list.addLine("a");
    file.save(list);
    EXPECT_TRUE(fs::is_symlink("Data.bvk"));
    EXPECT_EQ(readBytes("real/list.txt"), "a\r\n");
    EXPECT_EQ(namesIn("."), (Names{"Data.bvk", "real"}));
}

TEST_F(DataFileTest, AnUnreadableFileIsKeptBeforeTheFirstSave)
{
    // A link to itself exists but cannot be opened, for root too.
    fs::create_symlink("Data.bvk", "Data.bvk");
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(messageOf([&] { file.load(list); }), "Cannot open file Data.bvk");
    EXPECT_EQ(list.count(), 0);
    fs::create_symlink("earlier", "Data.bvk.unread"); // an earlier backup is never overwritten

    list.addLine("new");
    file.save(list);
    EXPECT_EQ(file.keptUnreadFile(), "Data.bvk.unread-2");
    EXPECT_EQ(fs::read_symlink("Data.bvk.unread-2"), "Data.bvk");
    EXPECT_EQ(fs::read_symlink("Data.bvk.unread"), "earlier");
    EXPECT_EQ(readBytes("Data.bvk"), "new\r\n");

    file.save(list); // once kept, later saves keep nothing more
    EXPECT_FALSE(fs::exists(fs::symlink_status("Data.bvk.unread-3")));
}

TEST_F(DataFileTest, TheFileIsResolvedInTheWorkingDirectoryAtEachAccess)
{
    writeBytes("Data.bvk", "here\r\n");
    file.load(list);
    fs::create_directory("elsewhere");
    fs::current_path("elsewhere");
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), "here\r\n");
    fs::current_path(folder.path());
}

// ---------------------------------------------------------------------------------------------
// What stands at the file's name when the save comes

namespace {

struct Planted {
    const char* name;
    void (*plant)(); // after the load of a file "a\r\n"; the file "victim" holds "victim\r\n"
    friend void PrintTo(const Planted& c, std::ostream* out) { *out << c.name; }
};

class PlantedSinceTheLoad : public DataFileTest, public ::testing::WithParamInterface<Planted> {};

} // namespace

// Whoever can write the folder must not make the program overwrite a file of their choosing.
TEST_P(PlantedSinceTheLoad, IsNeverReplaced)
{
    writeBytes("victim", "victim\r\n");
    writeBytes("other", "other\r\n");
    if (std::string(GetParam().name) == "link_retargeted")
        fs::create_symlink("other", "Data.bvk");
    else
        writeBytes("Data.bvk", "a\r\n");
    file.load(list);
    list.addLine("new");
    GetParam().plant();
    // Looks like a temporary of a save of the link's target: no business of a refused save.
    writeBytes("victim.saving-1-abcdef", "the victim's\r\n");
    const Names before = namesIn(".");

    EXPECT_EQ(messageOf([&] { file.save(list); }), "Cannot create file Data.bvk");
    EXPECT_EQ(readBytes("victim"), "victim\r\n");
    EXPECT_EQ(readBytes("other"), "other\r\n");
    EXPECT_EQ(fs::read_symlink("Data.bvk"), "victim");
    EXPECT_EQ(namesIn("."), before);
}

INSTANTIATE_TEST_SUITE_P(Links, PlantedSinceTheLoad,
                         ::testing::Values(Planted{"file_swapped_for_a_link",
                                                   [] {
                                                       fs::remove("Data.bvk");
                                                       fs::create_symlink("victim", "Data.bvk");
                                                   }},
                                           Planted{"link_retargeted",
                                                   [] {
                                                       fs::remove("Data.bvk");
                                                       fs::create_symlink("victim", "Data.bvk");
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Root follows a link named Data.bvk only where root or the folder's owner made it: in a shared
// folder anyone else's link could lead root to any file.
TEST_F(DataFileTest, RootFollowsOnlyLinksOfRootOrOfTheFoldersOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "NOT RUN here: links of other users need root (the unprivileged side "
                        "runs in the fault tests)";
    const struct {
        uid_t folderOwner, linkOwner;
        bool followed;
    } cases[] = {{0, 0, true}, {4242, 4242, true}, {0, 4243, false}, {4242, 4243, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.folderOwner) + " " + std::to_string(c.linkOwner));
        fs::remove_all("shared");
        fs::create_directory("shared");
        ASSERT_EQ(::chmod("shared", 01777), 0);
        ASSERT_EQ(::chown("shared", c.folderOwner, c.folderOwner), 0);
        writeBytes("victim", "b\na\n");
        fs::create_symlink("../victim", "shared/Data.bvk");
        ASSERT_EQ(::lchown("shared/Data.bvk", c.linkOwner, c.linkOwner), 0);
        EntryList shared{Collation("en_US")};
        DataFile data("shared/Data.bvk");
        EXPECT_EQ(messageOf([&] { data.load(shared); }),
                  c.followed ? "no error" : "Cannot open file shared/Data.bvk");
        EXPECT_EQ(shared.count(), c.followed ? 2 : 0);
        EXPECT_EQ(messageOf([&] { data.save(shared); }),
                  c.followed ? "no error" : "Cannot create file shared/Data.bvk");
        EXPECT_EQ(readBytes("victim"), c.followed ? "a\r\nb\r\n" : "b\na\n");
    }
}

TEST_F(DataFileTest, ALinkPlantedWhereNoFileWasIsNeverFollowed)
{
    file.load(list);
    writeBytes("victim", "victim\r\n");
    fs::create_symlink("victim", "Data.bvk");
    list.addLine("new");
    EXPECT_EQ(messageOf([&] { file.save(list); }), "Cannot create file Data.bvk");
    EXPECT_EQ(readBytes("victim"), "victim\r\n");
    fs::create_symlink("nowhere", "Data.bvk2");
    DataFile dangling("Data.bvk2"); // nor a link that leads nowhere: it would create its target
    EXPECT_EQ(messageOf([&] { dangling.save(list); }), "Cannot create file Data.bvk2");
    EXPECT_FALSE(fs::exists("nowhere"));
}

TEST_F(DataFileTest, AnotherUsersFileBehindTheLoadedLinkIsRefusedEvenToRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "NOT RUN here: giving a file to another user needs root (the "
                        "unprivileged side runs in the fault tests)";
    writeBytes("list.txt", "a\r\n");
    ASSERT_EQ(::chown("list.txt", 65534, 65534), 0);
    fs::create_symlink("list.txt", "Data.bvk");
    file.load(list);
    // Replaced by a file of root's at the same place: the link leads to root's file now.
    writeBytes("roots", "root's\r\n");
    fs::rename("roots", "list.txt");
    list.addLine("new");
    EXPECT_EQ(messageOf([&] { file.save(list); }), "Cannot create file Data.bvk");
    EXPECT_EQ(readBytes("list.txt"), "root's\r\n");
}

namespace {

struct NonRegular {
    const char* name;
    bool (*make)(const char* path); // false: cannot be made here
    mode_t type;
    friend void PrintTo(const NonRegular& c, std::ostream* out) { *out << c.name; }
};

bool makeSocket(const char* path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

class NonRegularFile : public DataFileTest,
                       public ::testing::WithParamInterface<std::tuple<NonRegular, bool>> {};

} // namespace

// Neither read (a FIFO would block the start for ever) nor replaced (as root, a device would
// have become a text file).
TEST_P(NonRegularFile, IsNeitherOpenedNorReplaced)
{
    const auto& [kind, throughLink] = GetParam();
    const char* path = throughLink ? "node" : "Data.bvk";
    if (!kind.make(path))
        GTEST_SKIP() << "NOT RUN: a " << kind.name << " cannot be made here (root only)";
    if (throughLink)
        fs::create_symlink("node", "Data.bvk");

    EXPECT_TRUE(file.exists());
    EXPECT_EQ(messageOf([&] { file.load(list); }), "Cannot open file Data.bvk");
    list.addLine("new");
    EXPECT_EQ(messageOf([&] { file.save(list); }), "Cannot create file Data.bvk");
    EXPECT_EQ(statusOf(path).st_mode & S_IFMT, kind.type);
    EXPECT_EQ(namesIn("."), throughLink ? (Names{"Data.bvk", "node"}) : Names{"Data.bvk"});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NonRegularFile,
    ::testing::Combine(
        ::testing::Values(NonRegular{"fifo", [](const char* p) { return ::mkfifo(p, 0666) == 0; },
                                     S_IFIFO},
                          NonRegular{"socket", makeSocket, S_IFSOCK},
                          NonRegular{"device",
                                     [](const char* p) {
                                         return ::mknod(p, S_IFCHR | 0666, ::makedev(1, 3)) == 0;
                                     },
                                     S_IFCHR}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_through_a_link" : "");
    });

// ---------------------------------------------------------------------------------------------
// Another writer

struct MergeCase {
    const char* name;
    Lines loaded, ours, theirs, merged;
    friend void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }
};

class MergeLines : public ::testing::TestWithParam<MergeCase> {};

std::vector<std::string_view> viewsOf(const Lines& lines) { return {lines.begin(), lines.end()}; }

TEST_P(MergeLines, TakesTheirsPlusOurAddedLessOurDeleted)
{
    const MergeCase& c = GetParam();
    const std::vector<std::string_view> merged =
        mergeLines(countLines(viewsOf(c.loaded)), viewsOf(c.ours), viewsOf(c.theirs));
    EXPECT_EQ(Lines(merged.begin(), merged.end()), c.merged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeLines,
    ::testing::Values(
        MergeCase{"both_added", {"a"}, {"a", "ours"}, {"a", "theirs"}, {"a", "theirs", "ours"}},
        MergeCase{"both_deleted_another", {"a", "b", "c"}, {"b", "c"}, {"a", "b"}, {"b"}},
        MergeCase{"both_deleted_the_same", {"a", "b"}, {"b"}, {"b"}, {"b"}},
        MergeCase{"edited_on_both_sides_keeps_both", {"a 1"}, {"a 2"}, {"a 3"}, {"a 3", "a 2"}},
        MergeCase{"duplicates_count", {"x", "x"}, {"x", "x", "x"}, {"x"}, {"x", "x"}},
        MergeCase{"one_of_two_duplicates_deleted", {"x", "x"}, {"x"}, {"x", "x", "y"}, {"x", "y"}},
        MergeCase{"their_file_emptied", {"a", "b"}, {"a", "b", "c"}, {}, {"c"}},
        // A change both sides made counts once.
        MergeCase{"same_line_added_on_both", {"a"}, {"a", "new"}, {"new", "a"}, {"new", "a"}},
        MergeCase{"same_edit_on_both", {"a 1", "b"}, {"a 2", "b"}, {"b", "a 2"}, {"b", "a 2"}},
        MergeCase{"same_duplicate_added_on_both", {"x"}, {"x", "x"}, {"x", "x"}, {"x", "x"}},
        MergeCase{"one_added_two_the_other_one", {}, {"x", "x"}, {"x"}, {"x", "x"}},
        MergeCase{"both_deleted_one_of_three", {"x", "x", "x"}, {"x", "x"}, {"x", "x"}, {"x", "x"}},
        MergeCase{"one_deleted_one_the_other_two", {"x", "x", "x"}, {"x", "x"}, {"x"}, {"x"}},
        MergeCase{"added_here_deleted_there", {"x"}, {"x", "x"}, {}, {"x"}},
        MergeCase{"edit_here_delete_there", {"a 1", "b"}, {"a 2", "b"}, {"b"}, {"b", "a 2"}},
        MergeCase{"worked_example",
                  {"Drill Anna", "Tent Bob"},
                  {"Drill Anna", "Tent Carl", "Kite Dan"},
                  {"Drill Anna", "Tent Bob", "Vase Eve"},
                  {"Drill Anna", "Vase Eve", "Tent Carl", "Kite Dan"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two computers that each merge the other's version end with the same lines.
TEST_P(MergeLines, GivesTheSameLinesEitherWayRound)
{
    const MergeCase& c = GetParam();
    std::vector<std::string_view> oneWay =
        mergeLines(countLines(viewsOf(c.loaded)), viewsOf(c.ours), viewsOf(c.theirs));
    std::vector<std::string_view> otherWay =
        mergeLines(countLines(viewsOf(c.loaded)), viewsOf(c.theirs), viewsOf(c.ours));
    std::sort(oneWay.begin(), oneWay.end());
    std::sort(otherWay.begin(), otherWay.end());
    EXPECT_EQ(oneWay, otherWay);
}

TEST(UnionLines, KeepsEveryLineOfBothOnceWhereBothHaveIt)
{
    const Lines ours{"a", "x", "x", "mine"};
    const Lines theirs{"x", "a", "theirs"};
    const std::vector<std::string_view> merged = unionLines(viewsOf(ours), viewsOf(theirs));
    EXPECT_EQ(Lines(merged.begin(), merged.end()), (Lines{"x", "a", "theirs", "x", "mine"}));
}

TEST_F(DataFileTest, TwoProgramsInOneFolderKeepEachOthersEntries)
{
    writeBytes("Data.bvk", "shared\r\ngone\r\n");
    EntryList otherList{Collation("en_US")};
    DataFile other;
    file.load(list);
    other.load(otherList);

    otherList.addLine("theirs");
    otherList.deleteLine(0); // "gone"
    other.save(otherList);
    list.addLine("ours");
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), "ours\r\nshared\r\ntheirs\r\n");
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"}); // a file read whole needs no backup
    EXPECT_EQ(list.allLines(), (Lines{"ours", "shared", "theirs"}));

    file.save(list); // our own file is no other writer's
    EXPECT_EQ(readBytes("Data.bvk"), "ours\r\nshared\r\ntheirs\r\n");
}

// `cp -p` or `rsync --inplace -t` put the modification time back after a change of the same
// size; the change time cannot be put back.
TEST_F(DataFileTest, AChangeWithItsModificationTimePutBackIsMergedAllTheSame)
{
    writeBytes("Data.bvk", "apple\r\n");
    file.load(list);
    list.addLine("ours");
    struct stat before = statusOf("Data.bvk");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int fd = ::open("Data.bvk", O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::pwrite(fd, "grape", 5, 0), 5);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
    ASSERT_EQ(statusOf("Data.bvk").st_size, before.st_size);

    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), "grape\r\nours\r\n");
}

// After a checkpoint the program goes on: the next save merges against what it wrote, so that
// the lines it added are not added twice, and the list shows what was merged in.
TEST_F(DataFileTest, AfterACheckpointTheNextMergeStartsFromWhatWasSaved)
{
    writeBytes("Data.bvk", "a\r\n");
    file.load(list);
    list.addLine("ours");
    file.save(list, DataFile::Then::GoOn);
    writeBytes("Data.bvk", "a\r\nours\r\ntheirs\r\n");
    list.addLine("second");
    file.save(list, DataFile::Then::GoOn);
    EXPECT_EQ(readBytes("Data.bvk"), "a\r\nours\r\nsecond\r\ntheirs\r\n");
    EXPECT_EQ(list.allLines(), (Lines{"a", "ours", "second", "theirs"}));

    writeBytes("Data.bvk", "a\r\nsecond\r\ntheirs\r\n"); // they deleted "ours"
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), "a\r\nsecond\r\ntheirs\r\n");
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
}

// ---------------------------------------------------------------------------------------------
// A file that holds the list already

// Not written again: a sync tool would take a new time stamp for a new version. The same after a
// checkpoint, after another writer's copy of the same text, and through a link; a file in
// another form (LF line ends, out of order) or one that is missing is still written.
TEST_F(DataFileTest, AFileThatHoldsTheListIsLeftAlone)
{
    writeBytes("Data.bvk", "a\r\nb\r\n");
    const struct stat before = statusOf("Data.bvk");
    file.load(list);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    file.save(list, DataFile::Then::GoOn);
    struct stat after = statusOf("Data.bvk");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(sameTimes(after.st_mtim, before.st_mtim));
    EXPECT_TRUE(sameTimes(after.st_ctim, before.st_ctim));

    list.addLine("c");
    list.deleteLine(2);
    file.save(list, DataFile::Then::GoOn); // the same lines again
    EXPECT_EQ(statusOf("Data.bvk").st_ino, before.st_ino);

    writeBytes("Data.bvk.new", "a\r\nb\r\n"); // another writer's copy of the same text
    fs::rename("Data.bvk.new", "Data.bvk");
    const struct stat copied = statusOf("Data.bvk");
    file.save(list);
    EXPECT_EQ(statusOf("Data.bvk").st_ino, copied.st_ino);
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
}

TEST_F(DataFileTest, AFileInAnotherFormOrMissingIsWritten)
{
    writeBytes("Data.bvk", "b\na\n");
    file.load(list);
    file.save(list, DataFile::Then::GoOn);
    EXPECT_EQ(readBytes("Data.bvk"), "a\r\nb\r\n");

    fs::remove("Data.bvk");
    file.save(list);
    EXPECT_EQ(readBytes("Data.bvk"), "a\r\nb\r\n");

    EntryList empty{Collation("en_US")};
    DataFile fresh;
    fs::remove("Data.bvk");
    fresh.load(empty);
    fresh.save(empty);
    EXPECT_EQ(readBytes("Data.bvk"), "");
}

// A change of mode, or a copy of the same text, changes nothing to merge: the list stays as it is,
// its selection too.
TEST_F(DataFileTest, AFileWhoseTextIsUnchangedLeavesTheListAsItIs)
{
    writeBytes("Data.bvk", "a\r\nb\r\n");
    file.load(list);
    list.toggleSelection(1);
    ::chmod("Data.bvk", 0640);
    file.save(list, DataFile::Then::GoOn);
    EXPECT_TRUE(list.isSelected(1));
    EXPECT_EQ(readBytes("Data.bvk"), "a\r\nb\r\n");
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
}

// A file another writer left with text after a NUL cannot be merged whole: it is kept.
TEST_F(DataFileTest, AnotherWritersFileThatCannotBeReadWholeIsKept)
{
    writeBytes("Data.bvk", "shared\r\n");
    writeBytes("Data.bvk.changed", "an earlier backup\r\n");
    file.load(list);
    const std::string theirs = std::string("shared\r\n\0more\r\n", 15);
    writeBytes("Data.bvk", theirs);
    list.addLine("ours");
    file.save(list);
    EXPECT_EQ(file.keptChangedFile(), "Data.bvk.changed-2");
    EXPECT_EQ(readBytes("Data.bvk.changed-2"), theirs);
    EXPECT_EQ(readBytes("Data.bvk.changed"), "an earlier backup\r\n");
    EXPECT_EQ(readBytes("Data.bvk"), "ours\r\nshared\r\n");
}

// ---------------------------------------------------------------------------------------------
// What the load could not read

TEST_F(DataFileTest, TextAfterANulIsKeptBeforeTheFirstSave)
{
    const std::string original = entryLines(0, 10) + std::string(1, '\0') + entryLines(10, 1000);
    writeBytes("Data.bvk", original);
    file.load(list);
    EXPECT_EQ(list.count(), 10);
    EXPECT_FALSE(file.fullyRead());
    EXPECT_EQ(file.takeWarnings().size(), 1u);
    EXPECT_TRUE(file.takeWarnings().empty()) << "told twice";

    list.addLine("new");
    file.save(list);
    EXPECT_EQ(file.keptUnreadFile(), "Data.bvk.unread");
    EXPECT_EQ(readBytes("Data.bvk.unread"), original);
    EXPECT_EQ(readBytes("Data.bvk"), entryLines(0, 10) + "new\r\n");
}

TEST_F(DataFileTest, NulsAloneAtTheEndLoseNothing)
{
    writeBytes("Data.bvk", "a\r\n" + std::string(100, '\0'));
    file.load(list);
    EXPECT_TRUE(file.fullyRead());
    EXPECT_TRUE(file.takeWarnings().empty());
    file.save(list);
    EXPECT_EQ(namesIn("."), Names{"Data.bvk"});
}

// A file of the kernel's says it is a page long and gives a few bytes: a short read that does not
// depend on timing.
TEST_F(DataFileTest, AShortReadLoadsWhatItGotButCountsAsNotFullyRead)
{
    const fs::path shortFile = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat status {};
    if (::stat(shortFile.c_str(), &status) != 0 || status.st_size <= 0 ||
        static_cast<std::uintmax_t>(status.st_size) <= readBytes(shortFile).size())
        GTEST_SKIP() << "NOT RUN: " << shortFile << " does not read short here";
    fs::create_symlink(shortFile, "Data.bvk");
    file.load(list);
    EXPECT_EQ(list.count(), 1);
    EXPECT_FALSE(file.fullyRead());
}

// ---------------------------------------------------------------------------------------------
// Owner and mode

TEST_F(DataFileTest, RootSavingAUsersFileLeavesItTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "NOT RUN: only root can save a file that another user owns";
    writeBytes("Data.bvk", "a\r\n");
    ASSERT_EQ(::chown("Data.bvk", 65534, 65534), 0);
    ::chmod("Data.bvk", 0640);
    file.load(list);
    list.addLine("b");
    file.save(list);
    const struct stat status = statusOf("Data.bvk");
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes("Data.bvk"), "a\r\nb\r\n");
}

// ---------------------------------------------------------------------------------------------
// Temporaries that a save left behind

TEST_F(DataFileTest, StrayTemporariesOfOursGoAtTheLoadUnlessAProgramHoldsThem)
{
    writeBytes("Data.bvk", "a\r\n");
    writeBytes("Data.bvk.saving-1-abcdef", "a stray\r\n");
    writeBytes("Data.bvk.saving-2-ghijkl", "held\r\n");
    writeBytes("Data.bvk.backup", "the user's\r\n");
    writeBytes("Data.bvk.saving-notes", "named like one, but not made by a save\r\n");
    fs::create_symlink("Data.bvk", "Data.bvk.saving-3-mnopqr");
    Names kept{"Data.bvk", "Data.bvk.backup", "Data.bvk.saving-2-ghijkl",
               "Data.bvk.saving-3-mnopqr", "Data.bvk.saving-notes"};
    if (::geteuid() == 0) { // another user's, which root leaves alone as well
        writeBytes("Data.bvk.saving-4-stuvwx", "another user's\r\n");
        ASSERT_EQ(::chown("Data.bvk.saving-4-stuvwx", 65534, 65534), 0);
        kept.insert("Data.bvk.saving-4-stuvwx");
    }
    const int held = ::open("Data.bvk.saving-2-ghijkl", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    file.load(list);
    EXPECT_EQ(namesIn("."), kept);
    ::close(held);
}
