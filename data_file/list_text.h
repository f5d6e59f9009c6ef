#pragma once

namespace lendlist {

class EntryList;

// Writes every line of the list followed by CR LF to the file from the descriptor's offset on,
// in pieces of about a megabyte (a million lines need no second copy of themselves in memory),
// and leaves the offset where the text ends, as plain writes would. False when a write fails or
// falls short. `written`, when given, takes in every line written (see line_hash.h).
bool writeListText(int fd, const EntryList& list, struct VersionDigest* written = nullptr);

} // namespace lendlist
