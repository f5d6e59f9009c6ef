#include "data_file/line_merge.h"

#include "data_file/line_hash.h"

#include <algorithm>

namespace lendlist {
namespace {

// A line of one side by its hash, and where it stands there.
struct Item {
    std::uint64_t hash;
    std::uint32_t index;
};

// Sorted by hash, so that the three sides can be walked side by side: no table of lines, no
// allocation per line.
std::vector<Item> itemsOf(const std::vector<std::string_view>& lines)
{
    std::vector<Item> items(lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index)
        items[index] = {lineHash(lines[index]), static_cast<std::uint32_t>(index)};
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.hash < b.hash; });
    return items;
}

std::uint32_t keptCount(std::uint32_t base, std::uint32_t ours, std::uint32_t theirs)
{
    if (ours > base && theirs > base)
        return std::max(ours, theirs);
    if (ours < base && theirs < base)
        return std::min(ours, theirs);
    return ours + theirs - base; // one side changed it, or one added and the other deleted
}

// Walks both sides (and the base, when there is one) line by line; `kept` says how often each
// line stays. The lines kept: theirs first, in their order, then ours.
template <typename Kept>
std::vector<std::string_view> merged(const LineCounts* base,
                                     const std::vector<std::string_view>& ours,
                                     const std::vector<std::string_view>& theirs,
                                     MergeChanges* changes, MergeOrder order, const Kept& kept)
{
    const bool oursFirst = order == MergeOrder::OursFirst;
    const std::vector<Item> our = itemsOf(ours);
    const std::vector<Item> their = itemsOf(theirs);
    std::vector<char> keepOurs(ours.size(), 0);
    std::vector<char> keepTheirs(theirs.size(), 0);
    std::size_t o = 0;
    std::size_t t = 0;
    std::size_t b = 0;
    MergeChanges counted;
    while (o < our.size() || t < their.size()) {
        const std::uint64_t hash = o == our.size()     ? their[t].hash
                                   : t == their.size() ? our[o].hash
                                                       : std::min(our[o].hash, their[t].hash);
        const std::size_t oFrom = o;
        const std::size_t tFrom = t;
        while (o < our.size() && our[o].hash == hash)
            ++o;
        while (t < their.size() && their[t].hash == hash)
            ++t;
        std::uint32_t inBase = 0;
        if (base != nullptr) {
            while (b < base->size() && (*base)[b] < hash)
                ++b;
            for (; b < base->size() && (*base)[b] == hash; ++b)
                ++inBase;
        }
        const auto inOurs = static_cast<std::uint32_t>(o - oFrom);
        const auto inTheirs = static_cast<std::uint32_t>(t - tFrom);
        std::uint32_t keep = kept(inBase, inOurs, inTheirs);
        if (keep > inOurs)
            counted.added += keep - inOurs;
        else
            counted.removed += inOurs - keep;
        const auto keepFrom = [&keep](const std::vector<Item>& side, std::size_t from,
                                      std::size_t to, std::vector<char>& kept) {
            for (std::size_t at = from; at < to && keep > 0; ++at, --keep)
                kept[side[at].index] = 1;
        };
        if (oursFirst) {
            keepFrom(our, oFrom, o, keepOurs);
            keepFrom(their, tFrom, t, keepTheirs);
        } else {
            keepFrom(their, tFrom, t, keepTheirs);
            keepFrom(our, oFrom, o, keepOurs);
        }
    }
    if (changes != nullptr)
        *changes = counted;

    std::vector<std::string_view> lines;
    lines.reserve(std::max(ours.size(), theirs.size()) + counted.added);
    const auto gather = [&lines](const std::vector<std::string_view>& side,
                                 const std::vector<char>& kept) {
        for (std::size_t index = 0; index < side.size(); ++index)
            if (kept[index])
                lines.push_back(side[index]);
    };
    if (oursFirst) {
        gather(ours, keepOurs);
        gather(theirs, keepTheirs);
    } else {
        gather(theirs, keepTheirs);
        gather(ours, keepOurs);
    }
    return lines;
}

} // namespace

LineCounts countLines(std::vector<std::uint64_t> hashes)
{
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

LineCounts countLines(const std::vector<std::string_view>& lines)
{
    std::vector<std::uint64_t> hashes;
    hashes.reserve(lines.size());
    for (const std::string_view line : lines)
        hashes.push_back(lineHash(line));
    return countLines(std::move(hashes));
}

std::vector<std::string_view> mergeLines(const LineCounts& base,
                                         const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs,
                                         MergeChanges* changes, MergeOrder order)
{
    return merged(&base, ours, theirs, changes, order, keptCount);
}

std::vector<std::string_view> mergeLines(const std::vector<std::string_view>& base,
                                         const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs)
{
    return mergeLines(countLines(base), ours, theirs);
}

std::vector<std::string_view> unionLines(const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs,
                                         MergeChanges* changes, MergeOrder order)
{
    return merged(nullptr, ours, theirs, changes, order,
                  [](std::uint32_t, std::uint32_t inOurs, std::uint32_t inTheirs) {
                      return std::max(inOurs, inTheirs);
                  });
}

} // namespace lendlist
