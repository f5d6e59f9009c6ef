#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace lendlist {

class EntryList;

// Writes every line of the list (CR LF after each, as the data file) to a new file in the first
// rescue place that takes it (see rescuePlaces). The file has mode 0600 and a name of its own
// that never replaces an earlier rescue copy, "Data.bvk.rescue-<UTC date-time>[-N]". Synced to
// disk. The attribute user.lendlist.list names the data file whose list it holds, where the file
// system keeps attributes. Returns the file's path; throws StoreError when no place took it.
std::string writeRescueCopy(const EntryList& list);

// The newest rescue copy of the list kept in `dataFile` (resolved in the working directory)
// that was written after `modified`, the file's own modification time; empty when there is none.
std::string newerRescueCopy(const std::string& dataFile, const timespec& modified);

// Where rescue copies go, in the order they are tried: $XDG_STATE_HOME/lendlist/ (when it is
// absolute), ~/.local/state/lendlist/, then a private folder lendlist-<uid> in $TMPDIR (when it
// is absolute) or /var/tmp. Folders are made with mode 0700; each must be the user's own and is
// never reached through a link at its last step, and the one in the temporary folder, which
// others may write to, must be private: where another has taken its name, a new folder
// lendlist-<uid>-XXXXXX (mkdtemp) beside it takes the copy.
struct RescuePlace {
    std::string path;
    bool shared; // inside a folder that others may write to
};
std::vector<RescuePlace> rescuePlaces();

// The first place (for messages and tests).
std::string rescueFolder();

} // namespace lendlist
