#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace lendlist {

// Writes bytes to a file in the order they are handed over. From the first full piece on, the
// writes go to a thread of their own: copying a megabyte into the file then overlaps the
// gathering of the next one, which for a list that is not in memory order waits mostly on
// memory. A file of less than a piece, or of long runs of bytes alone, is written on the
// caller's thread as before.
//
// Pieces are gathered in buffers it lends out (piece()); other bytes it is handed must stay
// valid and unchanged until finish().
class OrderedWriter {
public:
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;

    // Writes from the file offset `at` on (with pwrite: the descriptor's own offset stays);
    // without a thread of its own if `background` is false.
    explicit OrderedWriter(int fd, std::uint64_t at = 0, bool background = true);
    ~OrderedWriter();
    OrderedWriter(const OrderedWriter&) = delete;
    OrderedWriter& operator=(const OrderedWriter&) = delete;

    // The buffer the next piece is gathered in. Whatever it holds goes out with the next
    // writePiece() or finish().
    std::string& piece() { return mBuffers[mCurrent]; }
    // Hands the gathered piece over and lends an empty buffer for the next one.
    void writePiece();
    // Hands over bytes that are not in a piece.
    void writeBytes(std::string_view bytes);
    // Writes what is left and waits for every write. False if one failed or fell short; after a
    // failure nothing more is written.
    bool finish();
    // Where the bytes written so far end in the file; after finish(), where all of them end.
    std::uint64_t end() const { return mOffset; }

private:
    struct Handed {
        std::string_view bytes;
        int buffer; // the lent buffer it lies in, or -1
    };
    static constexpr int kBuffers = 3;
    static constexpr int kQueued = 16;

    void hand(Handed handed);
    void startThread();
    void run() noexcept;
    void write(std::string_view bytes);
    // Writes the gathered piece on this thread and empties it.
    void writeGatheredHere();

    int mFd;
    bool mBackground;
    std::array<std::string, kBuffers> mBuffers;
    int mCurrent = 0;

    // Written by the thread while it runs, else by the caller.
    std::uint64_t mOffset; // where the writes so far end
    bool mWritten = true;

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::array<Handed, kQueued> mQueue{};
    int mFirst = 0;
    int mCount = 0;
    std::array<bool, kBuffers> mFree{};
    bool mFinishing = false;
    std::jthread mThread;
    bool mThreaded = false;
};

} // namespace lendlist
