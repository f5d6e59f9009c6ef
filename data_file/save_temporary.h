#pragma once

#include "store/unique_fd.h"

#include <string>

namespace lendlist {

// The file a save writes before it is renamed over the data file, named
// "<file>.saving-<pid>-XXXXXX" beside it and locked (flock) for as long as it is open, so that
// one left behind by a save that never finished is recognised and known to be nobody's.
class SaveTemporary {
public:
    // Creates the temporary beside `target` (mode 0600, locked). On failure get() is -1, errno
    // tells why.
    explicit SaveTemporary(const std::string& target);
    // Removes the file unless it was renamed into place.
    ~SaveTemporary();
    SaveTemporary(const SaveTemporary&) = delete;
    SaveTemporary& operator=(const SaveTemporary&) = delete;

    int get() const { return mFd.get(); }
    // Renames the file over `target`; false with errno on failure.
    bool replace(const std::string& target);

private:
    UniqueFd mFd;
    std::string mPath;
};

// Removes the temporaries beside `target` that no running program holds: what saves that were
// killed or lost their machine left behind. Only regular files of this user (also for root) that
// carry the program's name for them.
void removeStrayTemporaries(const std::string& target);

} // namespace lendlist
