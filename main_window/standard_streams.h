#pragma once

namespace lendlist {

// Opens /dev/null on each of standard input, output and error that is closed, as some launchers
// start programs. Otherwise the next descriptor the program opens (the display connection, the
// data file) takes the number, and a warning written to "standard error" goes into it. Called
// first thing in main(), before anything opens a file.
void openMissingStandardStreams();

} // namespace lendlist
