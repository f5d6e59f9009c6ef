#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace lendlist {

// Which entries one change of the sorted entry list removed and which it added, told from the
// lines before and after it (each line given by a hash of its text), so that assistive technology
// can hear "removed" and "added" rather than every later entry moving up or down a row.
//
// The list changes in few ways: entries removed anywhere (a delete), one entry added (a new
// entry), or one removed and one added (an edit). Those are found exactly; for equal lines it
// does not matter which of them is named. Anything else (a whole new list) is not `known`.
struct ListChanges {
    std::vector<int> removed; // positions before the change, ascending
    std::vector<int> added;   // positions after the change, ascending
    bool known = true;
};

ListChanges findListChanges(std::span<const std::size_t> before,
                            std::span<const std::size_t> after);

} // namespace lendlist
