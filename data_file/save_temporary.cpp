#include "data_file/save_temporary.h"

#include "data_file/file_names.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lendlist {
namespace {

std::string prefixFor(const std::string& target)
{
    const auto slash = target.rfind('/');
    return (slash == std::string::npos ? target : target.substr(slash + 1)) + ".saving-";
}

} // namespace

SaveTemporary::SaveTemporary(const std::string& target)
{
    const auto slash = target.rfind('/');
    const std::string stem =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
        prefixFor(target) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = stem + "XXXXXX";
        UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
        if (!fd)
            return;
        // Between the creation and the lock, another program's clean-up may take the file for
        // a stray one and remove it; then it has no name left and we start again. Where the
        // file system takes no locks, the file goes unlocked (and no clean-up removes it).
        struct stat status {};
        const bool locked = ::flock(fd.get(), LOCK_EX) == 0;
        if (!locked && errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) {
            ::unlink(path.c_str());
            continue;
        }
        if (::fstat(fd.get(), &status) == 0 && status.st_nlink > 0) {
            mPath = std::move(path);
            mFd.reset(fd.release());
            return;
        }
    }
    errno = EEXIST;
}

SaveTemporary::~SaveTemporary()
{
    if (!mPath.empty())
        ::unlink(mPath.c_str());
}

bool SaveTemporary::replace(const std::string& target)
{
    if (::rename(mPath.c_str(), target.c_str()) != 0)
        return false;
    mPath.clear();
    return true;
}

SaveTemporary::Swap SaveTemporary::swapIn(const std::string& target,
                                          const std::optional<struct stat>& before)
{
    const auto unsupported = [] { return errno == EINVAL || errno == ENOSYS; };
    if (!before) {
        if (::renameat2(AT_FDCWD, mPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            mPath.clear();
            return Swap::Done;
        }
        return errno == EEXIST ? Swap::Changed : unsupported() ? Swap::Unsupported : Swap::Failed;
    }
    if (::renameat2(AT_FDCWD, mPath.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
        return errno == ENOENT ? Swap::Changed : unsupported() ? Swap::Unsupported : Swap::Failed;
    // What came out of the name now stands at ours. The trade moved its change time, but not its
    // identity, size or modification time.
    struct stat out {};
    const bool same = ::lstat(mPath.c_str(), &out) == 0 && out.st_dev == before->st_dev &&
                      out.st_ino == before->st_ino && out.st_size == before->st_size &&
                      out.st_mtim.tv_sec == before->st_mtim.tv_sec &&
                      out.st_mtim.tv_nsec == before->st_mtim.tv_nsec;
    if (same) {
        ::unlink(mPath.c_str());
        mPath.clear();
        return Swap::Done;
    }
    // Another writer's file: back to the name, where the next look finds it.
    struct stat ours {};
    struct stat back {};
    if (::renameat2(AT_FDCWD, mPath.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0 ||
        ::fstat(mFd.get(), &ours) != 0 || ::lstat(mPath.c_str(), &back) != 0 ||
        back.st_ino != ours.st_ino || back.st_dev != ours.st_dev)
        mPath.clear(); // whatever stands at our name now is not ours to remove
    return Swap::Changed;
}

namespace {

// The program's mark: its prefix, a process number, a dash and six characters, as made above.
bool isTemporaryName(const char* name, const std::string& prefix)
{
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return false;
    const char* rest = name + prefix.size();
    const char* digits = rest;
    while (*rest >= '0' && *rest <= '9')
        ++rest;
    return rest != digits && *rest == '-' && std::strlen(rest + 1) == 6;
}

} // namespace

void removeStrayTemporaries(const std::string& target)
{
    const std::string prefix = prefixFor(target);
    DIR* folder = ::opendir(folderOf(target).c_str());
    if (folder == nullptr)
        return;
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(folder)) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        // Only a file of the user's own (root's, for root), never through a link, that nobody
        // holds locked; and still that same file when it goes.
        UniqueFd fd(::openat(::dirfd(folder), entry->d_name,
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        struct stat named {};
        if (fd && ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == user && status.st_nlink == 1 &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(folder), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == status.st_dev && named.st_ino == status.st_ino)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

} // namespace lendlist
