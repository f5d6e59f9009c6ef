#include "data_file/line_merge.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace lendlist {

std::vector<std::string_view> mergeLines(std::vector<std::string_view> loaded,
                                         std::vector<std::string_view> ours,
                                         const std::vector<std::string_view>& theirs)
{
    std::sort(loaded.begin(), loaded.end());
    std::sort(ours.begin(), ours.end());
    // Sorted multisets: a line twice in ours and once in the loaded lines was added once.
    std::vector<std::string_view> added;
    std::set_difference(ours.begin(), ours.end(), loaded.begin(), loaded.end(),
                        std::back_inserter(added));
    std::unordered_map<std::string_view, std::size_t> deleted;
    {
        std::vector<std::string_view> gone;
        std::set_difference(loaded.begin(), loaded.end(), ours.begin(), ours.end(),
                            std::back_inserter(gone));
        for (const std::string_view line : gone)
            ++deleted[line];
    }

    std::vector<std::string_view> merged;
    merged.reserve(theirs.size() + added.size());
    for (const std::string_view line : theirs) {
        const auto found = deleted.find(line);
        if (found != deleted.end() && found->second > 0) {
            --found->second;
            continue;
        }
        merged.push_back(line);
    }
    merged.insert(merged.end(), added.begin(), added.end());
    return merged;
}

} // namespace lendlist
