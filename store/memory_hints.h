#pragma once

#include <cstddef>

namespace lendlist {

// Hints about how large buffers are used, given before the buffer is first written. They change
// no byte of it, and where the kernel cannot take one the buffer works as before.
//
// The first write to each fresh 4 KB page traps into the kernel, which a million-entry list
// (about 100 MB) pays a quarter of a million times; docs/performance-notes.md has the figures.

// Asks for 2 MB pages under a buffer of several megabytes: one fault fills 2 MB, and freeing
// them is quick. Smaller buffers are left alone.
void preferHugePages(const void* data, std::size_t bytes) noexcept;

} // namespace lendlist
