#include "store/list_text.h"

#include "store/entry_list.h"
#include "store/ordered_writer.h"
#include "store/thread_without_signals.h"

#include <cstdint>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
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
        std::string& piece = mOut.piece();
        piece += line;
        piece += "\r\n";
        if (piece.size() >= OrderedWriter::kPieceSize)
            mOut.writePiece();
    }

    // A long run goes out as it is; a short one is copied into the piece, so that the lines of
    // a file that was not in order do not cost a write each.
    void endRun()
    {
        if (mRun.size() >= OrderedWriter::kPieceSize / 16) {
            mOut.writeBytes(mRun);
        } else if (!mRun.empty()) {
            std::string& piece = mOut.piece();
            piece += mRun;
            if (piece.size() >= OrderedWriter::kPieceSize)
                mOut.writePiece();
        }
        mRun = {};
    }

private:
    OrderedWriter& mOut;
    std::uintptr_t mFrom;
    std::uintptr_t mTo;
    std::string_view mRun;
};

void gather(const EntryList& list, std::size_t from, std::size_t to, OrderedWriter& out)
{
    LineGatherer gatherer(out, list.adoptedText());
    list.forEachLine(from, to, [&gatherer](std::string_view line) { gatherer.add(line); });
    gatherer.endRun();
}

// From this many lines, a second thread writes the second half of the list where it goes in the
// file while this one writes the first. The pass over a list that is not in memory order
// waits on memory for each line's record and text: two threads wait side by side. The second
// finds where its half begins from the lengths of the first half's lines, a pass over their
// records alone.
constexpr std::size_t kTwoWritersFrom = 200000;

// Writes the list's lines from `from` on to the file from the offset `at` on, with no thread of
// its own. Returns where they end, or nothing if a write failed.
std::optional<std::uint64_t> writeFrom(int fd, const EntryList& list, std::size_t from,
                                       std::uint64_t at)
{
    OrderedWriter out(fd, at, false);
    gather(list, from, list.count(), out);
    if (!out.finish())
        return std::nullopt;
    return out.end();
}

} // namespace

bool writeListText(int fd, const EntryList& list)
{
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        return false;
    const std::size_t count = list.count();
    std::size_t half = count;
    std::optional<std::uint64_t> secondEnd;
    bool secondOutOfMemory = false;
    std::jthread secondWriter; // joined however this is left
    if (count >= kTwoWritersFrom && std::thread::hardware_concurrency() > 1 &&
        (::fcntl(fd, F_GETFL) & O_APPEND) == 0) {
        half = count / 2;
        try {
            secondWriter = threadWithoutSignals([&] {
                try {
                    const std::uint64_t at = static_cast<std::uint64_t>(start) +
                                             list.lineBytes(0, half) + 2 * std::uint64_t{half};
                    secondEnd = writeFrom(fd, list, half, at);
                } catch (const std::bad_alloc&) {
                    secondOutOfMemory = true;
                }
            });
        } catch (const std::system_error&) {
            half = count;
        }
    }

    OrderedWriter out(fd, static_cast<std::uint64_t>(start));
    gather(list, 0, half, out);
    bool written = out.finish();
    std::uint64_t end = out.end();
    if (half < count) {
        secondWriter.join();
        if (secondOutOfMemory) // written here, then, where it would have gone
            secondEnd = writeFrom(fd, list, half, end);
        written = written && secondEnd.has_value();
        end = secondEnd.value_or(end);
    }
    // The descriptor's offset ends where the text does, as after plain writes: a file rewritten
    // in place is cut there.
    return written && ::lseek(fd, static_cast<off_t>(end), SEEK_SET) >= 0;
}

} // namespace lendlist
