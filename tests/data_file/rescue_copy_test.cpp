#include "data_file/rescue_copy.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include "working_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace lendlist;
using lendlist::testing::readBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object and gives back the old value after.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value)
        : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { mOld ? ::setenv(mName, mOld->c_str(), 1) : ::unsetenv(mName); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* mName;
    std::optional<std::string> mOld;
};

unsigned modeOf(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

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
    const fs::path first = writeRescueCopy(list);
    list.addLine("c");
    const fs::path second = writeRescueCopy(list); // very likely within the same second

    EXPECT_EQ(first.parent_path(), folder.path() / "state" / "lendlist");
    EXPECT_EQ(rescueFolder(), (folder.path() / "state" / "lendlist").string());
    EXPECT_TRUE(first.filename().string().starts_with("Data.bvk.rescue-")) << first;
    EXPECT_NE(first, second);
    EXPECT_EQ(readBytes(first), "a\r\nb\r\n");
    EXPECT_EQ(readBytes(second), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(modeOf(first), 0600u);
    EXPECT_EQ(modeOf(folder.path() / "state"), 0700u);
    EXPECT_EQ(modeOf(folder.path() / "state" / "lendlist"), 0700u);
}

TEST_F(RescueCopy, ARelativeStateFolderIsIgnoredForTheHomeFolder)
{
    const ScopedEnvironment relative{"XDG_STATE_HOME", "relative/state"};
    const ScopedEnvironment home{"HOME", (folder.path() / "home").string()};
    const fs::path copy = writeRescueCopy(list);
    EXPECT_EQ(copy.parent_path(), folder.path() / "home" / ".local" / "state" / "lendlist");
    EXPECT_EQ(readBytes(copy), "");
    EXPECT_FALSE(fs::exists("relative"));
}

// A state folder planted as a link into another folder is passed over, and so is a home
// folder that cannot be made: the copy goes to a private folder of the user's in $TMPDIR.
TEST_F(RescueCopy, PlacesThatCannotBeUsedArePassedOverForAPrivateTemporaryFolder)
{
    fs::create_directories("state");
    fs::create_directories("elsewhere");
    fs::create_directory_symlink(folder.path() / "elsewhere", "state/lendlist");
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
    EXPECT_TRUE(fs::is_empty("elsewhere"));
}

TEST_F(RescueCopy, NoPlaceAtAllIsAnError)
{
    writeBytes("state", "a file where the folder should be");
    const ScopedEnvironment home{"HOME", (folder.path() / "state").string()};
    const ScopedEnvironment temporaries{"TMPDIR", (folder.path() / "state").string()};
    EXPECT_THROW(writeRescueCopy(list), StoreError);
}
