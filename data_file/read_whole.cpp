/*
 * Reads a file of known length into a string, retrying reads cut short by a signal, then reads one
 * byte more to tell a file that grew.
 */
#include "data_file/read_whole.h"

#include "store/memory_hints.h"

#include <cerrno>
#include <unistd.h>

namespace lendlist {

ReadResult readWhole(int fd, off_t size, std::string& bytes)
{
    // Reserve first, so the huge-page hint covers the whole buffer.
    bytes.reserve(static_cast<std::size_t>(size));
    preferHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            bytes.resize(done);
            return got == 0 ? ReadResult::Short : ReadResult::Failed;
        }
        done += static_cast<std::size_t>(got);
    }
    // With size 0 only this probe runs; its byte is discarded.
    char more = 0;
    ssize_t got = 0;
    do
        got = ::read(fd, &more, 1);
    while (got < 0 && errno == EINTR);
    return got == 0 ? ReadResult::Whole : got > 0 ? ReadResult::Short : ReadResult::Failed;
}

} // namespace lendlist
