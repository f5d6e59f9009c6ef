/*
 * Takes an exclusive, non-blocking flock on the folder's own descriptor and retries every 20 ms
 * until it holds, the patience runs out (busy), or flock fails for another reason.
 */
#include "data_file/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>

namespace lendlist {

FolderLock::FolderLock(const std::string& folder, std::optional<std::chrono::milliseconds> patience)
    : mFolder(folder)
    , mFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!mFd)
        return; // the save itself finds out what is wrong with the folder
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (::flock(mFd.get(), LOCK_EX | LOCK_NB) == 0) {
            mHeld = true;
            return;
        }
        // Any errno but contention or an interruption leaves the lock neither held nor busy.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return; // no locks here
        // With no patience, only success or such an error ends the loop.
        if (patience && std::chrono::steady_clock::now() - start >= *patience) {
            mBusy = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace lendlist
