/*
 * Checks where writeRescueCopy puts a copy of the entry list, what the copy holds and which
 * permission bits the copy and its folders get. Each test works inside a fresh working folder that
 * is the current directory, so relative paths such as "state" resolve inside it. The fixture
 * points XDG_STATE_HOME there before each body runs. Tests that need other settings nest more
 * ScopedEnvironment objects, and these are undone in reverse order. The parameterised suite plants
 * obstacles at the temporary name lendlist-<euid>, and the last test checks newerRescueCopy
 * against a copy just written.
 */
#include "data_file/rescue_copy.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include "working_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace lendlist;
using lendlist::testing::readBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object and gives back the old value after.
class ScopedEnvironment {
public:
    // The old value is copied into mOld before the variable is changed, because a later setenv may
    // invalidate the pointer getenv returned.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value)
        : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        // An empty optional unsets the variable rather than setting it to an empty string; the 1
        // lets setenv overwrite an existing value.
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    // A variable that was absent before is unset again, not left empty. Nested objects restore in
    // reverse order of construction, so the outermost old value is the one that remains.
    ~ScopedEnvironment() { mOld ? ::setenv(mName, mOld->c_str(), 1) : ::unsetenv(mName); }
    // Copying is deleted because two copies would each restore on destruction, the later one
    // writing over the earlier.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept. Every caller here passes a string literal, which outlives the
    // object.
    const char* mName;
    std::optional<std::string> mOld;
};

// lstat reports a link's own mode, not its target's. The mask keeps the permission, setuid, setgid
// and sticky bits, so a folder with st_mode 040700 gives 0700. A missing path gives 0, which fails
// every comparison below.
unsigned modeOf(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Members are built in order: folder first, so state can use its path. They are destroyed in
// reverse order, so the environment is restored before the working folder goes away.
class RescueCopy : public ::testing::Test {
protected:
    lendlist::testing::WorkingFolder folder;
    ScopedEnvironment state{"XDG_STATE_HOME", (folder.path() / "state").string()};
    EntryList list{Collation("")};
};

} // namespace

TEST_F(RescueCopy, HoldsTheListInPrivateFilesThatNeverReplaceEachOther)
{
    list.addLine("b");
    list.addLine("a");
    // The second copy is written after "c" is added. Both calls very likely fall in the same
    // second, yet the two names must still differ.
    const fs::path first = writeRescueCopy(list);
    list.addLine("c");
    const fs::path second = writeRescueCopy(list); // very likely within the same second

    EXPECT_EQ(first.parent_path(), folder.path() / "state" / "lendlist");
    EXPECT_EQ(rescueFolder(), (folder.path() / "state" / "lendlist").string());
    EXPECT_TRUE(first.filename().string().starts_with("Data.bvk.rescue-")) << first;
    EXPECT_NE(first, second);
    // "b" was added before "a", yet the copy lists "a" first, each line ended by CR LF.
    EXPECT_EQ(readBytes(first), "a\r\nb\r\n");
    EXPECT_EQ(readBytes(second), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(modeOf(first), 0600u);
    // The call creates the state folder itself with owner-only bits, not only its lendlist
    // subfolder.
    EXPECT_EQ(modeOf(folder.path() / "state"), 0700u);
    EXPECT_EQ(modeOf(folder.path() / "state" / "lendlist"), 0700u);
}

TEST_F(RescueCopy, ARelativeStateFolderIsIgnoredForTheHomeFolder)
{
    const ScopedEnvironment relative{"XDG_STATE_HOME", "relative/state"};
    const ScopedEnvironment home{"HOME", (folder.path() / "home").string()};
    const fs::path copy = writeRescueCopy(list);
    EXPECT_EQ(copy.parent_path(), folder.path() / "home" / ".local" / "state" / "lendlist");
    // An empty list gives an empty copy file.
    EXPECT_EQ(readBytes(copy), "");
    // The relative value must not be used at all, so nothing appears under it in the current
    // directory.
    EXPECT_FALSE(fs::exists("relative"));
}

// A state folder planted as a link into another folder is passed over, and so is a home
// folder that cannot be made: the copy goes to a private folder of the user's in $TMPDIR.
TEST_F(RescueCopy, PlacesThatCannotBeUsedArePassedOverForAPrivateTemporaryFolder)
{
    fs::create_directories("state");
    fs::create_directories("elsewhere");
    // The lendlist folder under the state folder is a link, so the state location must be refused.
    fs::create_directory_symlink(folder.path() / "elsewhere", "state/lendlist");
    // A plain file at the HOME path means HOME/.local/state cannot be created, so that fallback
    // fails too.
    writeBytes("home", "a file where the home folder should be");
    const ScopedEnvironment home{"HOME", (folder.path() / "home").string()};
    const ScopedEnvironment temporaries{"TMPDIR", (folder.path() / "tmp").string()};
    fs::create_directory("tmp");
    list.addLine("a");

    const fs::path copy = writeRescueCopy(list);
    const fs::path privateFolder =
        folder.path() / "tmp" / ("lendlist-" + std::to_string(::geteuid()));
    EXPECT_EQ(copy.parent_path(), privateFolder);
    EXPECT_EQ(readBytes(copy), "a\r\n");
    EXPECT_EQ(modeOf(privateFolder), 0700u);
    // The link's target must stay untouched.
    EXPECT_TRUE(fs::is_empty("elsewhere"));
}

TEST_F(RescueCopy, NoPlaceAtAllIsAnError)
{
    // A file named state blocks the state folder. HOME and TMPDIR both point at the same file, so
    // every place fails and a StoreError is expected.
    writeBytes("state", "a file where the folder should be");
    const ScopedEnvironment home{"HOME", (folder.path() / "state").string()};
    const ScopedEnvironment temporaries{"TMPDIR", (folder.path() / "state").string()};
    EXPECT_THROW(writeRescueCopy(list), StoreError);
}

// The temporary folder is everybody's: whoever makes lendlist-<uid> there first (a file, a
// folder open to others, another user's folder) must not keep the copy from being written. It
// then goes to a fresh private folder beside it, and nothing in theirs is touched.
struct TakenName {
    const char* name;
    void (*take)(const fs::path& place);
    bool needsRoot;
    // Makes gtest print a parameter by its name rather than as raw bytes.
    friend void PrintTo(const TakenName& c, std::ostream* out) { *out << c.name; }
};

class TakenTemporaryName : public RescueCopy, public ::testing::WithParamInterface<TakenName> {};

TEST_P(TakenTemporaryName, DoesNotKeepTheCopyFromBeingWritten)
{
    // Only root may hand a folder to another owner.
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "NOT RUN: a folder of another user's needs root";
    // The state and home places are blocked so that writeRescueCopy falls through to TMPDIR.
    writeBytes("state", "a file where the folder should be");
    const ScopedEnvironment home{"HOME", (folder.path() / "state").string()};
    const ScopedEnvironment temporaries{"TMPDIR", (folder.path() / "tmp").string()};
    fs::create_directory("tmp");
    const fs::path taken = folder.path() / "tmp" / ("lendlist-" + std::to_string(::geteuid()));
    GetParam().take(taken);
    list.addLine("a");

    const fs::path copy = writeRescueCopy(list);
    EXPECT_EQ(readBytes(copy), "a\r\n");
    // The copy's folder is a sibling of the taken name inside tmp, not the taken name itself.
    EXPECT_EQ(copy.parent_path().parent_path(), folder.path() / "tmp");
    EXPECT_NE(copy.parent_path(), taken);
    EXPECT_EQ(modeOf(copy.parent_path()), 0700u);
    struct stat status {};
    // stat follows links and confirms that the folder used belongs to this process's effective
    // user.
    ASSERT_EQ(::stat(copy.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
    // is_directory follows the link, so in the link case this checks that theirs stayed empty.
    if (fs::is_directory(taken)) {
        EXPECT_TRUE(fs::is_empty(taken));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, TakenTemporaryName,
    ::testing::Values(TakenName{"by_a_file",
                                [](const fs::path& place) { writeBytes(place, "taken"); }, false},
                      TakenName{"by_a_folder_open_to_all",
                                [](const fs::path& place) {
                                    fs::create_directory(place);
                                    fs::permissions(place, fs::perms(0777));
                                },
                                false},
                      TakenName{"by_a_link_to_another_folder",
                                [](const fs::path& place) {
                                    fs::create_directory(place.parent_path() / "theirs");
                                    fs::create_directory_symlink(place.parent_path() / "theirs",
                                                                 place);
                                },
                                false},
                      TakenName{"by_another_users_private_folder",
                                [](const fs::path& place) {
                                    fs::create_directory(place);
                                    fs::permissions(place, fs::perms(0700));
                                    // Gives the folder a different owner; the ASSERT returns only
                                    // from this lambda.
                                    ASSERT_EQ(::chown(place.c_str(), 4243, 4243), 0);
                                },
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// Told at a start: the newest copy of this folder's list written after its file was, and no
// copy of another folder's list.
TEST_F(RescueCopy, ACopyNewerThanItsFileIsFoundAndOnlyThen)
{
    // Data.bvk in the current folder is the file the copy belongs to.
    writeBytes("Data.bvk", "a\r\n");
    const fs::path copy = writeRescueCopy(list);
    // A null buffer with size 0 asks only whether the attribute exists. Copies carry
    // user.lendlist.list, and without it newerRescueCopy cannot match them to a list.
    if (::getxattr(copy.c_str(), "user.lendlist.list", nullptr, 0) < 0)
        GTEST_SKIP() << "NOT RUN: the state folder's file system keeps no attributes of users";
    // The time stands for the file's modification time. At one second past the epoch any copy is
    // newer; at the largest time_t none is.
    const timespec before{1, 0};
    const timespec after{std::numeric_limits<time_t>::max(), 0};
    EXPECT_EQ(newerRescueCopy("Data.bvk", before), copy.string());
    EXPECT_EQ(newerRescueCopy("Data.bvk", after), "");
    // The same file name in another folder must not match the copy.
    EXPECT_EQ(newerRescueCopy("other/Data.bvk", before), "");
}
