// What a save carries from the file it replaces to the new one beyond its bytes: the ACL and the
// extended attributes, never giving anyone more access than the old file did.

#include "data_file/data_file.h"
#include "store/entry_list.h"

#include "working_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

using namespace lendlist;
using lendlist::testing::readBytes;
using lendlist::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

// An ACL in the kernel's form, as setfacl hands it over: version 2, then the entries in order.
std::string aclValue(const std::vector<AclEntry>& entries)
{
    std::string value(4, '\0');
    const std::uint32_t version = 2;
    value.replace(0, 4, reinterpret_cast<const char*>(&version), 4);
    for (const AclEntry& entry : entries)
        value.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    return value;
}

constexpr std::uint16_t kUserObject = 0x01, kUser = 0x02, kGroupObject = 0x04, kMask = 0x10,
                        kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
constexpr uid_t kOtherUser = 4243;

// Group read-only, one other user read and write: the mode's group bits show the mask, rw.
const std::string kTeamAcl = aclValue({{kUserObject, 6, kNoId},
                                       {kUser, 6, kOtherUser},
                                       {kGroupObject, 4, kNoId},
                                       {kMask, 6, kNoId},
                                       {kOther, 4, kNoId}});

std::string attribute(const fs::path& file, const char* name)
{
    std::string value(4096, '\0');
    const ssize_t size = ::lgetxattr(file.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return size < 0 ? "(none: " + std::string(std::strerror(errno)) + ")" : value;
}

ino_t inodeOf(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

unsigned modeOf(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class FileAttributes : public ::testing::Test {
protected:
    // Skips loudly where the file system keeps no ACLs or no attributes of users.
    void set(const fs::path& file, const char* name, const std::string& value)
    {
        if (::setxattr(file.c_str(), name, value.data(), value.size(), 0) != 0) {
            if (errno == ENOTSUP)
                GTEST_SKIP() << "NOT RUN: the test folder's file system takes no " << name;
            FAIL() << "setting " << name << ": " << std::strerror(errno);
        }
    }

    void loadAddAndSave()
    {
        file.load(list);
        list.addLine("b");
        file.save(list);
        EXPECT_EQ(readBytes("Data.bvk"), "a\r\nb\r\n");
    }

    lendlist::testing::WorkingFolder folder;
    EntryList list{Collation("")};
    DataFile file;
};

} // namespace

TEST_F(FileAttributes, TheAclAndTheUsersAttributesGoToTheNewFile)
{
    writeBytes("Data.bvk", "a\r\n");
    set("Data.bvk", kAccessAcl, kTeamAcl);
    set("Data.bvk", "user.origin", "the laptop");
    ASSERT_EQ(modeOf("Data.bvk"), 0664u);
    const ino_t before = inodeOf("Data.bvk");

    loadAddAndSave();
    EXPECT_NE(inodeOf("Data.bvk"), before) << "the save did not make a new file";
    EXPECT_EQ(attribute("Data.bvk", kAccessAcl), kTeamAcl);
    EXPECT_EQ(attribute("Data.bvk", "user.origin"), "the laptop");
    EXPECT_EQ(modeOf("Data.bvk"), 0664u);
}

// A file made before its folder had a default ACL has none of its own: the new file, which the
// folder would give one, does not get more access than the old file gave.
TEST_F(FileAttributes, AFolderDefaultAclDoesNotWidenAccessToTheNewFile)
{
    writeBytes("Data.bvk", "a\r\n");
    ::chmod("Data.bvk", 0640);
    set(".", kDefaultAcl, kTeamAcl);

    loadAddAndSave();
    EXPECT_EQ(attribute("Data.bvk", kAccessAcl), "(none: No data available)");
    EXPECT_EQ(modeOf("Data.bvk"), 0640u);
}
