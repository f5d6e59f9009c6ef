#include "data_file/list_text.h"

#include "data_file/buffered_writer.h"
#include "data_file/line_hash.h"
#include "store/entry_list.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unistd.h>

namespace lendlist {
namespace {

// Gathers lines in list order for a writer. A line of the list's adopted text that is followed
// there by CR LF goes out straight from that text, together with the lines that follow it
// there: a list saved before and loaded again is mostly one run. Other lines are copied into
// the writer's pieces as they come.
class LineGatherer {
public:
    LineGatherer(BufferedWriter& out, std::string_view adopted)
        : mOut(out)
        , mFrom(reinterpret_cast<std::uintptr_t>(adopted.data()))
        , mTo(mFrom + adopted.size())
    {
    }

    void add(std::string_view line)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(line.data());
        const bool inAdopted = at >= mFrom && at <= mTo && mTo - at >= line.size() + 2;
        if (inAdopted && line.data()[line.size()] == '\r' && line.data()[line.size() + 1] == '\n') {
            if (mRun.data() != nullptr && mRun.data() + mRun.size() == line.data()) {
                mRun = std::string_view(mRun.data(), mRun.size() + line.size() + 2);
                return;
            }
            endRun();
            mRun = std::string_view(line.data(), line.size() + 2);
            return;
        }
        endRun();
        mOut.gather(line);
        mOut.gather("\r\n");
    }

    // A long run goes out as it is; a short one is copied into the piece, so that the lines of
    // a file that was not in order do not cost a write each.
    void endRun()
    {
        if (mRun.size() >= BufferedWriter::kPieceSize / 16) {
            mOut.writeBytes(mRun);
        } else if (!mRun.empty()) {
            mOut.gather(mRun);
        }
        mRun = {};
    }

private:
    BufferedWriter& mOut;
    std::uintptr_t mFrom;
    std::uintptr_t mTo;
    std::string_view mRun;
};

} // namespace

bool writeListText(int fd, const EntryList& list, VersionDigest* written)
{
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        return false;
    BufferedWriter out(fd, static_cast<std::uint64_t>(start));
    LineGatherer gatherer(out, list.adoptedText());
    if (written != nullptr)
        list.forEachLine([&gatherer, written](std::string_view line) {
            written->add(lineHash(line));
            gatherer.add(line);
        });
    else
        list.forEachLine([&gatherer](std::string_view line) { gatherer.add(line); });
    gatherer.endRun();
    // The descriptor's offset ends where the text does, as after plain writes: a file rewritten
    // in place is cut there.
    return out.finish() && ::lseek(fd, static_cast<off_t>(out.end()), SEEK_SET) >= 0;
}

} // namespace lendlist
