#pragma once

namespace lendlist {

class EntryList;

// Writes every line of the list followed by CR LF to the file, in pieces of about a megabyte
// as they are built, in one pass over the list: a million lines need no second copy of
// themselves in memory. False when a write fails or falls short.
bool writeListText(int fd, const EntryList& list);

} // namespace lendlist
