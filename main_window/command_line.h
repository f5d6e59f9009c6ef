#pragma once

#include <optional>

namespace lendlist {

// The two questions the program answers from a terminal, before any window or display is
// needed: --version and --help. Every other argument is left to QApplication as before.
// Returns the exit code when one was answered (on standard output), nothing otherwise.
std::optional<int> answerCommandLine(int argc, char** argv);

} // namespace lendlist
