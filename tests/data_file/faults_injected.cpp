// Loaded before the C library (LD_PRELOAD): makes one kind of system call fail with EIO, as a
// failing disk would, chosen by LENDLIST_FAULT:
//   fstat-temporary  fstat of a save's temporary file ("...saving-...")
//   fsync-folder     fsync of a folder
//   acl-refused      setting a file's access ACL (EOPNOTSUPP, as where ACLs are off)
//   no-fallocate     fallocate (EOPNOTSUPP, as on file systems that cannot promise room)
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

bool faultIs(const char* fault)
{
    const char* chosen = std::getenv("LENDLIST_FAULT");
    return chosen != nullptr && std::strcmp(chosen, fault) == 0;
}

std::string pathOf(int fd)
{
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fstat(int fd, struct stat* status)
{
    static const auto real = next<int (*)(int, struct stat*)>("fstat");
    if (faultIs("fstat-temporary") && pathOf(fd).find(".saving-") != std::string::npos) {
        errno = EIO;
        return -1;
    }
    return real(fd, status);
}

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    struct stat status {};
    if (faultIs("fsync-folder") && ::fstatat(fd, "", &status, AT_EMPTY_PATH) == 0 &&
        S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    static const auto real = next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    if (faultIs("acl-refused") && std::strcmp(name, "system.posix_acl_access") == 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(fd, name, value, size, flags);
}

namespace {

int fallocateOr(const char* name, int fd, int mode, off_t offset, off_t length)
{
    if (faultIs("no-fallocate")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto real = next<int (*)(int, int, off_t, off_t)>(name);
    return real(fd, mode, offset, length);
}

} // namespace

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length)
{
    return fallocateOr("fallocate", fd, mode, offset, length);
}

extern "C" int fallocate64(int fd, int mode, off_t offset, off_t length)
{
    return fallocateOr("fallocate64", fd, mode, offset, length);
}
