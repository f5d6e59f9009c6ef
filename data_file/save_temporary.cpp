#include "data_file/save_temporary.h"

#include "data_file/file_names.h"

#include <cerrno>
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
        if (::fstat(fd.get(), &status) != 0) {
            // What became of the name is not known; the file is ours, so it goes.
            const int error = errno;
            ::unlink(path.c_str());
            errno = error;
            return;
        }
        if (status.st_nlink > 0) {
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
