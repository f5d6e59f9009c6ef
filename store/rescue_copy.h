#pragma once

#include <string>

namespace lendlist {

class EntryList;

// Writes every line of the list (CR LF after each, as the data file) to a new file in the
// rescue folder: $XDG_STATE_HOME/lendlist/, or ~/.local/state/lendlist/ when XDG_STATE_HOME is
// unset or not absolute (folders created with mode 0700). The file has mode 0600 and a name of
// its own that never replaces an earlier rescue copy, "Data.bvk.rescue-<UTC date-time>[-N]".
// Synced to disk. Returns the file's path; throws StoreError on failure.
std::string writeRescueCopy(const EntryList& list);

// The folder as above (for messages and tests).
std::string rescueFolder();

} // namespace lendlist
