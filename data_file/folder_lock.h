#pragma once

#include "store/unique_fd.h"

#include <chrono>
#include <string>

namespace lendlist {

// An advisory lock on a folder (flock on the folder itself), which every lendlist saving a file
// there takes for the length of its save: it puts no file of its own in the user's folder.
//
// Where the file system takes no locks (ENOLCK, EOPNOTSUPP: NFS without a lock manager) the
// save goes on without one. A lock that another program holds for longer than `patience` (a
// stopped process) is given up on as well: a way out of the program must not hang on it.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder,
                        std::chrono::milliseconds patience = std::chrono::seconds(3));
    // The lock goes with the descriptor.
    ~FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return mHeld; }

private:
    UniqueFd mFd;
    bool mHeld = false;
};

} // namespace lendlist
