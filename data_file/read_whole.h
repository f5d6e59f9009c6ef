#pragma once

#include <string>
#include <sys/types.h>

namespace lendlist {

enum class ReadResult { Whole, Short, Failed };

// Reads the length the file had when opened. Short when it ended early (it shrank) or has
// more to give (it grew); what was read is in `bytes` in every case.
ReadResult readWhole(int fd, off_t size, std::string& bytes);

} // namespace lendlist
