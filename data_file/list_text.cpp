#include "data_file/list_text.h"

#include "data_file/buffered_writer.h"
#include "data_file/line_hash.h"
#include "store/entry_list.h"

#include <cstdint>
#include <string_view>
#include <unistd.h>

namespace lendlist {

bool writeListText(int fd, const EntryList& list, VersionDigest* written)
{
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        return false;
    BufferedWriter out(fd, static_cast<std::uint64_t>(start));
    list.forEachLine([&out, written](std::string_view line) {
        if (written != nullptr)
            written->add(lineHash(line));
        out.gather(line);
        out.gather("\r\n");
    });
    // The descriptor's offset ends where the text does, as after plain writes: a file rewritten
    // in place is cut there.
    return out.finish() && ::lseek(fd, static_cast<off_t>(out.end()), SEEK_SET) >= 0;
}

} // namespace lendlist
