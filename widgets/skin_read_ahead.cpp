/*
 * Reads the given pictures on one background thread, in order, into a list that is only resized in
 * the constructor, and hands each out once through the static take(), which finds the live reader
 * through a global pointer. A caller that asks before its picture is read waits on the condition
 * variable; paths not in the list, or already handed out, get nothing.
 */
#include "skin_read_ahead.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <system_error>

namespace {

std::atomic<SkinReadAhead*> gCurrent{nullptr};

} // namespace

SkinReadAhead::SkinReadAhead(const QStringList& resourcePaths)
{
    for (const QString& path : resourcePaths)
        mPictures.push_back({path, {}, false, false});
    // Signals are handled on the caller's thread: the reading thread takes none.
    sigset_t all, previous;
    // A new thread starts with the signal mask in force when it is created, so blocking every
    // signal around its creation keeps all of them off it; the caller's own mask is put back right
    // after.
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        mThread = std::thread([this] { readAll(); });
    } catch (const std::system_error&) { // no thread: the pictures are read where asked for
        mPictures.clear();
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    gCurrent = this;
}

SkinReadAhead::~SkinReadAhead()
{
    gCurrent = nullptr;
    if (mThread.joinable())
        mThread.join();
}

void SkinReadAhead::readAll()
{
    for (std::size_t index = 0;; ++index) {
        QString path;
        {
            const std::lock_guard lock(mMutex);
            if (index == mPictures.size())
                return;
            path = mPictures[index].path;
        }
        // Decoded outside the lock, so takeOwn can hand out earlier pictures meanwhile.
        QImage image(path);
        const std::lock_guard lock(mMutex);
        mPictures[index].image = std::move(image);
        mPictures[index].read = true;
        mRead.notify_all();
    }
}

std::optional<QImage> SkinReadAhead::take(const QString& resourcePath)
{
    SkinReadAhead* current = gCurrent;
    return current ? current->takeOwn(resourcePath) : std::nullopt;
}

std::optional<QImage> SkinReadAhead::takeOwn(const QString& resourcePath)
{
    std::unique_lock lock(mMutex);
    for (Picture& picture : mPictures) {
        if (picture.path != resourcePath || picture.taken)
            continue;
        // The wait releases the mutex, letting readAll store pictures until this one is read.
        mRead.wait(lock, [&picture] { return picture.read; });
        picture.taken = true;
        return std::move(picture.image);
    }
    return std::nullopt;
}
