#pragma once

namespace lendlist {

class EntryList;

// Writes every line of the list followed by CR LF to the file in one pass over the list: runs
// of lines that lie in the list's adopted text as they will be written go out from there, the
// rest in pieces of about a megabyte as they are built. A million lines need no second copy of
// themselves in memory. False when a write fails or falls short.
bool writeListText(int fd, const EntryList& list);

} // namespace lendlist
