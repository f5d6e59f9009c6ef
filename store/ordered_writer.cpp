#include "store/ordered_writer.h"

#include "store/memory_hints.h"
#include "store/thread_without_signals.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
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

OrderedWriter::OrderedWriter(int fd, std::uint64_t at, bool background)
    : mFd(fd)
    , mBackground(background)
    , mOffset(at)
    , mFree{false, true, true}
{
    mBuffers[0].reserve(kPieceSize + 256);
}

OrderedWriter::~OrderedWriter()
{
    if (mThread.joinable()) {
        {
            std::lock_guard lock(mMutex);
            mFinishing = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
}

void OrderedWriter::writePiece()
{
    const std::string_view gathered = mBuffers[mCurrent];
    if (gathered.empty())
        return;
    if (!mThreaded && mBackground)
        startThread(); // with the first full piece
    if (!mThreaded) {  // no thread to be had: written here
        writeGatheredHere();
        return;
    }
    hand({gathered, mCurrent});
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [this] {
        for (bool free : mFree)
            if (free)
                return true;
        return false;
    });
    for (int buffer = 0; buffer < kBuffers; ++buffer) {
        if (mFree[buffer]) {
            mFree[buffer] = false;
            mCurrent = buffer;
            break;
        }
    }
    lock.unlock();
    std::string& next = mBuffers[mCurrent];
    next.clear();
    if (next.capacity() < kPieceSize) {
        // A list of megabytes fills it whole: its pages are filled in one call instead of a
        // fault each. (The first buffer is not: most lists fill a small part of it.)
        next.reserve(kPieceSize + 256);
        populatePages(next.data(), next.capacity());
    }
}

void OrderedWriter::writeBytes(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (!mThreaded) { // a list that is mostly long runs: a write or two, as before
        writeGatheredHere();
        write(bytes);
        return;
    }
    writePiece(); // what was gathered before them goes first
    hand({bytes, -1});
}

bool OrderedWriter::finish()
{
    if (!mThreaded) {
        writeGatheredHere();
        return mWritten;
    }
    hand({mBuffers[mCurrent], -1});
    {
        std::lock_guard lock(mMutex);
        mFinishing = true;
    }
    mChanged.notify_all();
    mThread.join();
    mBuffers[mCurrent].clear();
    return mWritten;
}

void OrderedWriter::writeGatheredHere()
{
    write(mBuffers[mCurrent]);
    mBuffers[mCurrent].clear();
}

void OrderedWriter::hand(Handed handed)
{
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mCount < kQueued; });
        mQueue[(mFirst + mCount) % kQueued] = handed;
        ++mCount;
    }
    mChanged.notify_all();
}

void OrderedWriter::startThread()
{
    try {
        mThread = threadWithoutSignals([this] { run(); });
        mThreaded = true;
    } catch (const std::system_error&) {
    }
}

void OrderedWriter::run() noexcept
{
    std::unique_lock lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [this] { return mCount > 0 || mFinishing; });
        if (mCount == 0)
            return;
        const Handed next = mQueue[mFirst];
        lock.unlock();
        write(next.bytes);
        lock.lock();
        mFirst = (mFirst + 1) % kQueued;
        --mCount;
        if (next.buffer >= 0)
            mFree[next.buffer] = true;
        mChanged.notify_all();
    }
}

// Once a write failed, nothing more is written. Each write is handed to the disk at once, so
// that the sync after the last one waits for little more than that one. Only a hint: where the
// file cannot take it, the sync does all the work as before.
void OrderedWriter::write(std::string_view bytes)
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
