#include "data_file/list_text.h"

#include "data_file/line_hash.h"
#include "data_file/ordered_writer.h"
#include "store/entry_list.h"

#include <cstdint>
#include <optional>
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
    LineGatherer(OrderedWriter& out, std::string_view adopted)
        : mOut(out)
        , mAdopted(adopted)
    {
    }

    // `offset`: where the line lies in the adopted text, if it does.
    void add(std::string_view line, std::optional<std::size_t> offset)
    {
        if (offset && mAdopted.substr(*offset + line.size(), 2) == "\r\n") {
            if (!mRun.empty() && mRunFrom + mRun.size() == *offset) {
                mRun = mAdopted.substr(mRunFrom, mRun.size() + line.size() + 2);
                return;
            }
            endRun();
            mRunFrom = *offset;
            mRun = mAdopted.substr(*offset, line.size() + 2);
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
        if (mRun.size() >= OrderedWriter::kPieceSize / 16) {
            mOut.writeBytes(mRun);
        } else if (!mRun.empty()) {
            mOut.gather(mRun);
        }
        mRun = {};
    }

private:
    OrderedWriter& mOut;
    std::string_view mAdopted;
    std::size_t mRunFrom = 0;
    std::string_view mRun;
};

} // namespace

bool writeListText(int fd, const EntryList& list, VersionDigest* written)
{
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        return false;
    OrderedWriter out(fd, static_cast<std::uint64_t>(start));
    LineGatherer gatherer(out, list.adoptedText());
    if (written != nullptr)
        list.forEachLineWithOffset(
            [&gatherer, written](std::string_view line, std::optional<std::size_t> offset) {
                written->add(lineHash(line));
                gatherer.add(line, offset);
            });
    else
        list.forEachLineWithOffset(
            [&gatherer](std::string_view line, std::optional<std::size_t> offset) {
                gatherer.add(line, offset);
            });
    gatherer.endRun();
    // The descriptor's offset ends where the text does, as after plain writes: a file rewritten
    // in place is cut there.
    return out.finish() && ::lseek(fd, static_cast<off_t>(out.end()), SEEK_SET) >= 0;
}

} // namespace lendlist
