#include "store/list_text.h"

#include "store/entry_list.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <unistd.h>

namespace lendlist {
namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

} // namespace

bool writeListText(int fd, const EntryList& list)
{
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::string piece;
    piece.reserve(kPiece + 256);
    bool written = true;
    list.forEachLine([&](std::string_view line) {
        piece += line;
        piece += "\r\n";
        if (piece.size() >= kPiece) {
            written = written && writeAll(fd, piece);
            piece.clear();
        }
    });
    return writeAll(fd, piece) && written;
}

} // namespace lendlist
