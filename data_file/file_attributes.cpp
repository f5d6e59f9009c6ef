#include "data_file/file_attributes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace lendlist {
namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default"; // folders only

// A value of the size the kernel reports, asked for again while it grows meanwhile.
template <typename Read> bool readGrowing(std::string& value, const Read& read)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = read(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// The permissions an ACL in the kernel's form (a version word, then entries of tag, permission
// and id) gives the owning group, cut by its mask: what a mode without the ACL may give the
// group. None when the ACL cannot be read.
mode_t owningGroupPermissions(std::string_view acl)
{
    constexpr std::uint16_t kGroupObject = 0x04;
    constexpr std::uint16_t kMask = 0x10;
    constexpr std::size_t kHeader = 4;
    constexpr std::size_t kEntry = 8;
    unsigned group = 0;
    unsigned mask = 7;
    for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
        std::uint16_t tag = 0;
        std::uint16_t permissions = 0;
        std::memcpy(&tag, acl.data() + at, sizeof tag);
        std::memcpy(&permissions, acl.data() + at + 2, sizeof permissions);
        if (tag == kGroupObject)
            group = permissions & 7u;
        else if (tag == kMask)
            mask = permissions & 7u;
    }
    return static_cast<mode_t>((group & mask) << 3);
}

} // namespace

bool carryModeAndAttributes(const std::string& from, int to, mode_t mode)
{
    std::string names;
    if (!readGrowing(names, [&](char* into, std::size_t size) {
            return ::llistxattr(from.c_str(), into, size);
        }))
        names.clear(); // a file system without attributes: there are none to carry
    std::string acl;
    bool hadAcl = false;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        if (std::strcmp(name, kDefaultAcl) == 0)
            continue;
        std::string value;
        if (!readGrowing(value, [&](char* into, std::size_t size) {
                return ::lgetxattr(from.c_str(), name, into, size);
            }))
            continue;
        if (std::strcmp(name, kAccessAcl) == 0) {
            acl = std::move(value);
            hadAcl = true;
            continue;
        }
        // Where the user may not set one (another namespace's, a file system's own), the file
        // goes without it: it grants nobody access.
        ::fsetxattr(to, name, value.data(), value.size(), 0);
    }

    // The ACL before the mode: the mode then sets the owner's entry, the mask and others' entry
    // as the old file had them, and where the ACL did not take, the group's bits are narrowed
    // to what it gave the owning group.
    if (hadAcl) {
        if (::fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) != 0)
            mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | owningGroupPermissions(acl);
    } else if (::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return false;
    }
    return ::fchmod(to, mode) == 0;
}

} // namespace lendlist
