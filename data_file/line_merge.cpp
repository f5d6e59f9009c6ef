#include "data_file/line_merge.h"

#include "data_file/line_hash.h"

#include <algorithm>

namespace lendlist {
namespace {

struct LineHasher {
    std::size_t operator()(std::string_view line) const { return lineHash(line); }
};

struct Sides {
    std::uint32_t ours = 0;
    std::uint32_t theirs = 0;
    std::uint32_t kept = 0; // how often it is to be in the result
};
using SideCounts = std::unordered_map<std::string_view, Sides, LineHasher>;

SideCounts countSides(const std::vector<std::string_view>& ours,
                      const std::vector<std::string_view>& theirs)
{
    SideCounts sides;
    sides.reserve(std::max(ours.size(), theirs.size()) + ours.size() / 8);
    for (const std::string_view line : theirs)
        ++sides[line].theirs;
    for (const std::string_view line : ours)
        ++sides[line].ours;
    return sides;
}

// The lines as many times as each is kept: theirs first, in their order, then ours.
std::vector<std::string_view> gather(SideCounts& sides, const std::vector<std::string_view>& ours,
                                     const std::vector<std::string_view>& theirs,
                                     MergeChanges* changes)
{
    if (changes != nullptr)
        for (const auto& [line, counts] : sides) {
            if (counts.kept > counts.ours)
                changes->added += counts.kept - counts.ours;
            else
                changes->removed += counts.ours - counts.kept;
        }
    std::vector<std::string_view> merged;
    merged.reserve(std::max(ours.size(), theirs.size()));
    for (const auto* side : {&theirs, &ours})
        for (const std::string_view line : *side) {
            Sides& counts = sides.find(line)->second;
            if (counts.kept > 0) {
                --counts.kept;
                merged.push_back(line);
            }
        }
    return merged;
}

std::uint32_t keptCount(std::uint32_t base, std::uint32_t ours, std::uint32_t theirs)
{
    if (ours > base && theirs > base)
        return std::max(ours, theirs);
    if (ours < base && theirs < base)
        return std::min(ours, theirs);
    return ours + theirs - base; // one side changed it, or one added and the other deleted
}

} // namespace

LineCounts countLines(const std::vector<std::uint64_t>& hashes)
{
    LineCounts counts;
    counts.reserve(hashes.size());
    for (const std::uint64_t hash : hashes)
        ++counts[hash];
    return counts;
}

LineCounts countLines(const std::vector<std::string_view>& lines)
{
    LineCounts counts;
    counts.reserve(lines.size());
    for (const std::string_view line : lines)
        ++counts[lineHash(line)];
    return counts;
}

std::vector<std::string_view> mergeLines(const LineCounts& base,
                                         const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs,
                                         MergeChanges* changes)
{
    SideCounts sides = countSides(ours, theirs);
    for (auto& [line, counts] : sides) {
        const auto found = base.find(lineHash(line));
        counts.kept =
            keptCount(found == base.end() ? 0 : found->second, counts.ours, counts.theirs);
    }
    return gather(sides, ours, theirs, changes);
}

std::vector<std::string_view> mergeLines(const std::vector<std::string_view>& base,
                                         const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs)
{
    return mergeLines(countLines(base), ours, theirs);
}

std::vector<std::string_view> unionLines(const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs,
                                         MergeChanges* changes)
{
    SideCounts sides = countSides(ours, theirs);
    for (auto& [line, counts] : sides)
        counts.kept = std::max(counts.ours, counts.theirs);
    return gather(sides, ours, theirs, changes);
}

} // namespace lendlist
