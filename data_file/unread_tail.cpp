#include "data_file/unread_tail.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace lendlist {
namespace {

// Little enough to take when memory has run out.
using Buffer = std::array<char, 64 * 1024>;

// Reads up to the buffer's size at `at`; the count, or -1 when the read fails.
ssize_t readAt(int fd, Buffer& buffer, off_t at, off_t end)
{
    const auto wanted = static_cast<std::size_t>(std::min<off_t>(end - at, buffer.size()));
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), wanted, at);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// Where the data from `at` on ends: the next hole, or `size` where the file system cannot tell.
off_t nextHole(int fd, off_t at, off_t size)
{
    const off_t hole = ::lseek(fd, at, SEEK_HOLE);
    return hole < 0 ? size : std::min(hole, size);
}

} // namespace

bool findUnreadTail(int fd, off_t from, off_t size, UnreadTail& tail)
{
    Buffer buffer;
    tail = {from, size, false};
    off_t at = from;
    // The text ends at the first NUL: a hole, or a NUL byte in the data.
    while (at < size) {
        const off_t dataEnd = nextHole(fd, at, size);
        if (dataEnd == at) {
            tail.textEnd = at;
            break;
        }
        bool nul = false;
        while (at < dataEnd && !nul) {
            const ssize_t got = readAt(fd, buffer, at, dataEnd);
            if (got <= 0)
                return false;
            const void* found = std::memchr(buffer.data(), '\0', static_cast<std::size_t>(got));
            nul = found != nullptr;
            at += nul ? static_cast<const char*>(found) - buffer.data() : got;
        }
        if (nul) {
            tail.textEnd = at;
            break;
        }
    }
    // After it, only the data between holes can hold more than NULs.
    at = tail.textEnd;
    while (at < size && !tail.dataAfterNul) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        const off_t dataStart = data < 0 ? at : data;
        const off_t dataEnd = nextHole(fd, dataStart, size);
        for (at = dataStart; at < dataEnd && !tail.dataAfterNul;) {
            const ssize_t got = readAt(fd, buffer, at, dataEnd);
            if (got <= 0)
                return false;
            tail.dataAfterNul = std::any_of(buffer.begin(), buffer.begin() + got,
                                            [](char byte) { return byte != '\0'; });
            at += got;
        }
        at = std::max(at, dataEnd);
    }
    return true;
}

bool copyUnreadTail(int fd, const UnreadTail& tail, int to)
{
    Buffer buffer;
    for (off_t at = tail.from; at < tail.textEnd;) {
        const ssize_t got = readAt(fd, buffer, at, tail.textEnd);
        if (got <= 0)
            return false;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put =
                ::write(to, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            written += put;
        }
        at += got;
    }
    return true;
}

} // namespace lendlist
