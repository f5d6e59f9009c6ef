#pragma once

#include "store/unique_fd.h"

#include <optional>
#include <string>
#include <sys/stat.h>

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

    // Puts the file at `target` in one step that leaves nothing another writer put there unseen:
    // it trades places with what is there (renameat2 RENAME_EXCHANGE), or where nothing was
    // (`before` empty) takes the free name only (RENAME_NOREPLACE). What came out must be the
    // file `before` describes; where it is another, it is traded back to the name and the
    // result is Changed: the caller looks again, merges and tries once more. Unsupported where
    // the file system has no such rename (errno EINVAL): the caller falls back to replace().
    enum class Swap { Done, Changed, Unsupported, Failed };
    Swap swapIn(const std::string& target, const std::optional<struct stat>& before);

private:
    UniqueFd mFd;
    std::string mPath;
};

// Removes the temporaries beside `target` that no running program holds: what saves that were
// killed or lost their machine left behind. Only regular files of this user (also for root) that
// carry the program's name for them.
void removeStrayTemporaries(const std::string& target);

} // namespace lendlist
