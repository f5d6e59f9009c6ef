#pragma once

#include <sys/types.h>

namespace lendlist {

// The lines of a file that a load cut short by memory left out of the list: they start at `from`
// and run to the first NUL byte (a hole of a sparse file reads as NULs) or to the end, and a
// save writes them back after the list's own lines, so that they stay in the file.
struct UnreadTail {
    off_t from = 0;
    off_t textEnd = 0;
    bool dataAfterNul = false; // more than NULs after the text, which a load never reads
};

// Looks at the file open at `fd`, of `size` bytes, from `from` on, reading little of it at a time
// and skipping its holes. False when a read fails.
bool findUnreadTail(int fd, off_t from, off_t size, UnreadTail& tail);

// Appends the tail's text from `fd` at the descriptor `to`'s offset, through a small buffer.
// False when a read or a write fails or falls short.
bool copyUnreadTail(int fd, const UnreadTail& tail, int to);

} // namespace lendlist
