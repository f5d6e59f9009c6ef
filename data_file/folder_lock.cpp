#include "data_file/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>

namespace lendlist {

FolderLock::FolderLock(const std::string& folder, std::chrono::milliseconds patience)
    : mFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!mFd)
        return; // the save itself finds out what is wrong with the folder
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(mFd.get(), LOCK_EX | LOCK_NB) == 0) {
            mHeld = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return; // no locks here
        if (std::chrono::steady_clock::now() >= giveUp)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace lendlist
