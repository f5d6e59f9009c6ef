#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lendlist {

// Writes bytes to a file in the order they are handed over, on the caller's thread: pieces of
// about a megabyte gathered in a buffer it lends out (piece()), and runs of bytes that lie
// elsewhere in memory as they are. Each write is handed to the disk at once, so that the sync
// after the last one waits for little more than that one.
//
// (A thread of its own for the writes, overlapping them with the gathering of the next piece,
// measured no faster: the writes are copies into the page cache, quick next to the gathering.)
class OrderedWriter {
public:
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;

    // Writes from the file offset `at` on (with pwrite: the descriptor's own offset stays).
    explicit OrderedWriter(int fd, std::uint64_t at = 0);

    // The buffer the next piece is gathered in. Whatever it holds goes out before anything
    // handed over later.
    std::string& piece() { return mPiece; }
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
    void write(std::string_view bytes);

    int mFd;
    std::string mPiece;
    std::uint64_t mOffset;
    bool mWritten = true;
};

} // namespace lendlist
