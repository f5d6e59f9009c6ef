#include "data_file/buffered_writer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace lendlist {
namespace {

bool writeAllAt(int fd, std::string_view bytes, std::uint64_t at)
{
    while (!bytes.empty()) {
        const ssize_t done = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
        at += static_cast<std::uint64_t>(done);
    }
    return true;
}

} // namespace

BufferedWriter::BufferedWriter(int fd, std::uint64_t at)
    : mFd(fd)
    , mLargePiece(new (std::nothrow) char[kPieceSize])
    , mPiece(mLargePiece ? std::span<char>(mLargePiece.get(), kPieceSize)
                         : std::span<char>(mSmallPiece))
    , mOffset(at)
{
}

void BufferedWriter::gatherToTheEnd(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t room = std::min(bytes.size(), mPiece.size() - mGathered);
        std::copy_n(bytes.data(), room, mPiece.data() + mGathered);
        mGathered += room;
        bytes.remove_prefix(room);
        if (mGathered == mPiece.size())
            writePiece();
    }
}

void BufferedWriter::writePiece()
{
    write(std::string_view(mPiece.data(), mGathered));
    mGathered = 0;
}

bool BufferedWriter::finish()
{
    writePiece();
    return mWritten;
}

// Once a write failed, nothing more is written. Each piece is handed to the disk at once, so
// that the sync after the last one waits for little more than that one; where the file cannot
// take the hint, the sync does all the work.
void BufferedWriter::write(std::string_view bytes)
{
    if (!mWritten || bytes.empty())
        return;
    mWritten = writeAllAt(mFd, bytes, mOffset);
    if (mWritten)
        ::sync_file_range(mFd, static_cast<off_t>(mOffset), static_cast<off_t>(bytes.size()),
                          SYNC_FILE_RANGE_WRITE);
    mOffset += bytes.size();
}

} // namespace lendlist
