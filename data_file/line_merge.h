#pragma once

#include <string_view>
#include <vector>

namespace lendlist {

// Merges two versions of a file of lines that grew apart from one they both started from, taking
// each file as a multiset of lines: theirs, plus the lines ours added, less the lines ours
// deleted (where theirs still has them). A line added on either side is kept, one deleted on
// either side is gone, and one edited on both sides stays in both versions. Theirs keep their
// order, ours come after them. The result views the lines it was given.
std::vector<std::string_view> mergeLines(std::vector<std::string_view> loaded,
                                         std::vector<std::string_view> ours,
                                         const std::vector<std::string_view>& theirs);

} // namespace lendlist
