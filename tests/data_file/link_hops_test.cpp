// Links on the way to the file, hop by hop: each is one the user may follow, and the path must
// still lead to the folder the list was loaded from.

#include "data_file/data_file.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include "store_error_text.h"
#include "working_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace lendlist;
using lendlist::testing::messageOf;
using lendlist::testing::Names;
using lendlist::testing::namesIn;
using lendlist::testing::readBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

class LinkHops : public ::testing::Test {
protected:
    lendlist::testing::WorkingFolder folder;
    EntryList list{Collation("")};
    DataFile file;
};

} // namespace

TEST_F(LinkHops, AChainOfTheUsersOwnLinksIsFollowedToTheEnd)
{
    fs::create_directories("lists/real");
    writeBytes("lists/real/list.txt", "a\r\n");
    fs::create_directory_symlink("lists/real", "here");
    fs::create_symlink("list.txt", "lists/real/current");
    fs::create_symlink("here/current", "Data.bvk");
    file.load(list);
    list.addLine("b");
    file.save(list);
    EXPECT_EQ(readBytes("lists/real/list.txt"), "a\r\nb\r\n");
    EXPECT_TRUE(fs::is_symlink("lists/real/current"));
    EXPECT_EQ(namesIn("lists/real"), (Names{"current", "list.txt"}));
}

struct Swap {
    const char* name;
    bool fileMadeYet; // d/x exists at the load
    friend void PrintTo(const Swap& c, std::ostream* out) { *out << c.name; }
};

class FolderSwappedForALink : public LinkHops, public ::testing::WithParamInterface<Swap> {};

// Data.bvk leads to d/x; while the list is open, d becomes a link to another folder. Whoever
// can write the working folder chooses where the save would go: it goes nowhere, and nothing is
// made there.
TEST_P(FolderSwappedForALink, IsNeverWrittenThrough)
{
    fs::create_directory("d");
    if (GetParam().fileMadeYet)
        writeBytes("d/x", "a\r\n");
    fs::create_symlink("d/x", "Data.bvk");
    file.load(list);
    list.addLine("b");
    fs::rename("d", "d.old");
    fs::create_directory("elsewhere");
    fs::create_directory_symlink("elsewhere", "d");

    EXPECT_EQ(messageOf([&] { file.save(list); }), "Cannot create file Data.bvk");
    EXPECT_EQ(namesIn("elsewhere"), Names{});
    if (GetParam().fileMadeYet) {
        EXPECT_EQ(readBytes("d.old/x"), "a\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Links, FolderSwappedForALink,
                         ::testing::Values(Swap{"file_there", true},
                                           Swap{"file_not_made_yet", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Root saving in a user's folder: the user swaps the folder on the way for a link of theirs to a
// folder only root may write. Root makes no file there, with the user's text in it.
TEST_F(LinkHops, RootMakesNoFileWhereAUsersSwappedFolderLeads)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "NOT RUN: a user's folder beside root's needs root";
    constexpr uid_t kUser = 4242;
    fs::create_directories("user/d");
    fs::create_directory("roots");
    fs::permissions("roots", fs::perms(0700));
    writeBytes("user/d/x", "a\r\n");
    fs::create_symlink("d/x", "user/Data.bvk");
    for (const char* path : {"user", "user/d", "user/d/x", "user/Data.bvk"})
        ASSERT_EQ(::lchown(path, kUser, kUser), 0) << path;
    DataFile theirs("user/Data.bvk");
    theirs.load(list);
    list.addLine("b");
    fs::rename("user/d", "user/d.old");
    fs::create_directory_symlink(folder.path() / "roots", "user/d");
    ASSERT_EQ(::lchown("user/d", kUser, kUser), 0);

    EXPECT_EQ(messageOf([&] { theirs.save(list); }), "Cannot create file user/Data.bvk");
    EXPECT_EQ(namesIn("roots"), Names{});
}
