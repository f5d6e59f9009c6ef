#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace lendlist {

// Writes bytes to a file in the order they are handed over, on the caller's thread: pieces of
// a megabyte gathered in a buffer of its own (gather()), and runs of bytes that lie elsewhere in
// memory as they are. Each write is handed to the disk at once, so that the sync after the last
// one waits for little more than that one.
//
// A save must not fail for want of memory: where the megabyte is not to be had, the pieces are
// gathered in a smaller buffer that the writer carries with it (on the caller's stack), and go
// out in more writes.
//
// (A thread of its own for the writes, overlapping them with the gathering of the next piece,
// measured no faster: the writes are copies into the page cache, quick next to the gathering.)
class BufferedWriter {
public:
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;

    static constexpr std::size_t kSmallPieceSize = std::size_t{64} << 10;

    // Writes from the file offset `at` on (with pwrite: the descriptor's own offset stays).
    explicit BufferedWriter(int fd, std::uint64_t at = 0);
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // Copies bytes into the piece being gathered, writing it out each time it is full.
    void gather(std::string_view bytes)
    {
        if (bytes.size() < mPiece.size() - mGathered) { // the common case, kept inline
            std::copy_n(bytes.data(), bytes.size(), mPiece.data() + mGathered);
            mGathered += bytes.size();
        } else {
            gatherToTheEnd(bytes);
        }
    }
    // Writes the gathered piece and empties the buffer.
    void writePiece();
    // Writes the gathered piece, then bytes that are not in a piece.
    void writeBytes(std::string_view bytes);
    // Writes what is left. False if a write failed or fell short; after a failure nothing more
    // is written.
    bool finish();
    // Where the bytes written so far end in the file.
    std::uint64_t end() const { return mOffset; }

private:
    void gatherToTheEnd(std::string_view bytes);
    void write(std::string_view bytes);

    int mFd;
    std::unique_ptr<char[]> mLargePiece;
    std::array<char, kSmallPieceSize> mSmallPiece;
    std::span<char> mPiece;
    std::size_t mGathered = 0;
    std::uint64_t mOffset;
    bool mWritten = true;
};

} // namespace lendlist
