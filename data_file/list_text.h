#pragma once

namespace lendlist {

class EntryList;

// Writes every line of the list followed by CR LF to the file from the descriptor's offset on,
// and leaves the offset where the text ends, as plain writes would. Runs of lines that lie in
// the list's adopted text as they will be written go out from there, the rest in pieces of
// about a megabyte as they are built: a million lines need no second copy of themselves in
// memory. False when a write fails or falls short.
// `written`, when given, takes in every line written (see line_hash.h), in the same pass.
bool writeListText(int fd, const EntryList& list, struct VersionDigest* written = nullptr);

} // namespace lendlist
