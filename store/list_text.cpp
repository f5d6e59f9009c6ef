#include "store/list_text.h"

#include "store/entry_list.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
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

// Writes the lines in list order. A line of the list's adopted text that is followed there by
// CR LF goes out straight from that text, together with the lines that follow it there: a list
// saved before and loaded again is mostly one run. Other lines are copied into pieces of about
// a megabyte as they come.
class ListWriter {
public:
    ListWriter(int fd, std::string_view adopted)
        : mFd(fd)
        , mFrom(reinterpret_cast<std::uintptr_t>(adopted.data()))
        , mTo(mFrom + adopted.size())
    {
        mPiece.reserve(kPiece + 256);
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
        mPiece += line;
        mPiece += "\r\n";
        if (mPiece.size() >= kPiece)
            writePiece();
    }

    bool finish()
    {
        endRun();
        writePiece();
        return mWritten;
    }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    // A long run goes out as it is; a short one is copied into the piece, so that the lines of
    // a file that was not in order do not cost a write each.
    void endRun()
    {
        if (mRun.size() >= kPiece / 16) {
            writePiece();
            mWritten = mWritten && writeAll(mFd, mRun);
            startDiskWrite(mRun.size());
        } else if (!mRun.empty()) {
            mPiece += mRun;
            if (mPiece.size() >= kPiece)
                writePiece();
        }
        mRun = {};
    }
    void writePiece()
    {
        mWritten = mWritten && writeAll(mFd, mPiece);
        startDiskWrite(mPiece.size());
        mPiece.clear();
    }
    // The disk starts on what was just written while the next pieces are gathered, so that
    // the sync after the last piece waits for little more than that piece. Only a hint: where
    // the file cannot take it, the sync does all the work as before.
    void startDiskWrite(std::size_t bytes)
    {
        if (mWritten && bytes > 0)
            ::sync_file_range(mFd, static_cast<off_t>(mOffset), static_cast<off_t>(bytes),
                              SYNC_FILE_RANGE_WRITE);
        mOffset += bytes;
    }

    int mFd;
    std::uintptr_t mFrom;
    std::uintptr_t mTo;
    std::string_view mRun;
    std::string mPiece;
    std::uint64_t mOffset = 0; // where the writes so far end
    bool mWritten = true;
};

} // namespace

bool writeListText(int fd, const EntryList& list)
{
    ListWriter writer(fd, list.adoptedText());
    list.forEachLine([&writer](std::string_view line) { writer.add(line); });
    return writer.finish();
}

} // namespace lendlist
