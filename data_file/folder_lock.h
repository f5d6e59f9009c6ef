#pragma once

#include "store/unique_fd.h"

#include <chrono>
#include <optional>
#include <string>

namespace lendlist {

// An advisory lock on a folder (flock on the folder itself), which every lendlist saving a file
// there takes for the length of its save: it puts no file of its own in the user's folder.
//
// It waits while another program holds it, as long as `patience` allows (none: for as long as it
// takes), and then is busy(). Where the file system takes no locks (ENOLCK, EOPNOTSUPP: NFS
// without a lock manager) the save goes on without one.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder,
                        std::optional<std::chrono::milliseconds> patience = std::nullopt);
    // The lock goes with the descriptor.
    ~FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return mHeld; }
    // Another program held it for longer than the patience.
    bool busy() const { return mBusy; }
    const std::string& folder() const { return mFolder; }

private:
    std::string mFolder;
    UniqueFd mFd;
    bool mHeld = false;
    bool mBusy = false;
};

} // namespace lendlist
