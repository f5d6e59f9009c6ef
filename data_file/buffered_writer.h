#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace lendlist {

// Writes bytes to a file through a buffer of a megabyte, each full buffer handed to the disk at
// once (see write()).
//
// A save must not fail for want of memory: where the megabyte is not to be had, the pieces are
// gathered in a smaller buffer that the writer carries with it (on the caller's stack), and go
// out in more writes.
class BufferedWriter {
public:
    // Writes from the file offset `at` on (with pwrite: the descriptor's own offset stays).
    explicit BufferedWriter(int fd, std::uint64_t at = 0);
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    void gather(std::string_view bytes)
    {
        if (bytes.size() < mPiece.size() - mGathered) { // the common case, kept inline
            std::copy_n(bytes.data(), bytes.size(), mPiece.data() + mGathered);
            mGathered += bytes.size();
        } else {
            gatherToTheEnd(bytes);
        }
    }
    // Writes what is left. False if a write failed or fell short; after a failure nothing more
    // is written.
    bool finish();
    // Where the bytes written so far end in the file.
    std::uint64_t end() const { return mOffset; }

private:
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    static constexpr std::size_t kSmallPieceSize = std::size_t{64} << 10;

    void gatherToTheEnd(std::string_view bytes);
    void writePiece();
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
