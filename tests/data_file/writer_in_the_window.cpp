// Loaded before the C library (LD_PRELOAD): the first time the program puts a save's temporary
// ("....saving-...") at a name, another writer gets there just before it, as a sync tool
// landing its download at that moment would: it writes the text of $WRITER_TEXT beside the name
// and renames it over the name. Then the program's own rename goes ahead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool gDone = false;

void writeFirst(const char* from, const char* to)
{
    const char* text = std::getenv("WRITER_TEXT");
    if (gDone || text == nullptr || std::strstr(from, ".saving-") == nullptr)
        return;
    gDone = true;
    const std::string theirs = std::string(to) + ".theirs";
    const int fd = ::open(theirs.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::size_t size = std::strlen(text);
    const bool written = ::write(fd, text, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (written)
        ::syscall(SYS_renameat2, AT_FDCWD, theirs.c_str(), AT_FDCWD, to, 0);
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    writeFirst(from, to);
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags)
{
    writeFirst(from, to);
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}
