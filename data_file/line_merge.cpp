#include "data_file/line_merge.h"

#include "data_file/line_hash.h"
#include "store/both_at_once.h"

#include <algorithm>

namespace lendlist {
namespace {

// A line of one side by its hash, and where it stands there.
struct Item {
    std::uint64_t hash;
    std::uint32_t index;
};

// Sorted by hash, so that the three sides can be walked side by side: no table of lines, no
// allocation per line. The hashes spread evenly, so their top bits place each item in one of
// many small buckets in two passes, and each bucket is sorted where it lies: a sort of the whole
// made a close that merges a million lines a sixth longer.
std::vector<Item> itemsOf(const std::vector<std::uint64_t>& hashes)
{
    constexpr int kBucketBits = 16;
    const auto bucketOf = [](std::uint64_t hash) { return hash >> (64 - kBucketBits); };
    std::vector<std::uint32_t> ends((std::size_t{1} << kBucketBits) + 1, 0);
    for (const std::uint64_t hash : hashes)
        ++ends[bucketOf(hash) + 1];
    for (std::size_t bucket = 1; bucket < ends.size(); ++bucket)
        ends[bucket] += ends[bucket - 1];
    std::vector<Item> items(hashes.size());
    for (std::size_t index = 0; index < hashes.size(); ++index)
        items[ends[bucketOf(hashes[index])]++] = {hashes[index], static_cast<std::uint32_t>(index)};
    // Each bucket now ends where the next began.
    std::uint32_t from = 0;
    for (std::size_t bucket = 0; bucket + 1 < ends.size(); ++bucket) {
        std::sort(items.begin() + from, items.begin() + ends[bucket],
                  [](const Item& a, const Item& b) { return a.hash < b.hash; });
        from = ends[bucket];
    }
    return items;
}

std::vector<std::uint64_t> hashesOf(const std::vector<std::string_view>& lines)
{
    std::vector<std::uint64_t> hashes;
    hashes.reserve(lines.size());
    for (const std::string_view line : lines)
        hashes.push_back(lineHash(line));
    return hashes;
}

std::uint32_t keptCount(std::uint32_t base, std::uint32_t ours, std::uint32_t theirs)
{
    if (ours > base && theirs > base)
        return std::max(ours, theirs);
    if (ours < base && theirs < base)
        return std::min(ours, theirs);
    return ours + theirs - base; // one side changed it, or one added and the other deleted
}

// Which lines of each side stay, and what that changed of ours.
struct Kept {
    std::vector<char> ours;
    std::vector<char> theirs;
    MergeChanges changes;
};

// Walks both sides (and the base, when there is one) line by line; `kept` says how often each
// line stays, and of a line on both sides those of the side named first stay first.
template <typename KeptCount>
Kept keptLines(const LineCounts* base, const std::vector<std::uint64_t>& ours,
               const std::vector<std::uint64_t>& theirs, MergeOrder order, const KeptCount& kept)
{
    const bool oursFirst = order == MergeOrder::OursFirst;
    std::vector<Item> our;
    std::vector<Item> their;
    bothAtOnce([&] { our = itemsOf(ours); }, [&] { their = itemsOf(theirs); });
    Kept result{std::vector<char>(ours.size(), 0), std::vector<char>(theirs.size(), 0), {}};
    std::size_t o = 0;
    std::size_t t = 0;
    std::size_t b = 0;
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
            result.changes.added += keep - inOurs;
        else
            result.changes.removed += inOurs - keep;
        const auto keepFrom = [&keep](const std::vector<Item>& side, std::size_t from,
                                      std::size_t to, std::vector<char>& flags) {
            for (std::size_t at = from; at < to && keep > 0; ++at, --keep)
                flags[side[at].index] = 1;
        };
        if (oursFirst) {
            keepFrom(our, oFrom, o, result.ours);
            keepFrom(their, tFrom, t, result.theirs);
        } else {
            keepFrom(their, tFrom, t, result.theirs);
            keepFrom(our, oFrom, o, result.ours);
        }
    }
    return result;
}

// The lines kept: theirs first, in their order, then ours (or the other way round).
std::vector<std::string_view> gathered(const Kept& kept, const std::vector<std::string_view>& ours,
                                       const std::vector<std::string_view>& theirs,
                                       MergeChanges* changes, MergeOrder order)
{
    if (changes != nullptr)
        *changes = kept.changes;
    std::vector<std::string_view> lines;
    lines.reserve(std::max(ours.size(), theirs.size()) + kept.changes.added);
    const auto gather = [&lines](const std::vector<std::string_view>& side,
                                 const std::vector<char>& flags) {
        for (std::size_t index = 0; index < side.size(); ++index)
            if (flags[index])
                lines.push_back(side[index]);
    };
    if (order == MergeOrder::OursFirst) {
        gather(ours, kept.ours);
        gather(theirs, kept.theirs);
    } else {
        gather(theirs, kept.theirs);
        gather(ours, kept.ours);
    }
    return lines;
}

// Ours kept first, so that what is not kept of ours went, and what is kept of theirs came in.
MergeEdit editOf(const Kept& kept)
{
    MergeEdit edit;
    edit.removed.reserve(kept.changes.removed);
    edit.added.reserve(kept.changes.added);
    for (std::size_t index = 0; index < kept.ours.size(); ++index)
        if (!kept.ours[index])
            edit.removed.push_back(static_cast<std::uint32_t>(index));
    for (std::size_t index = 0; index < kept.theirs.size(); ++index)
        if (kept.theirs[index])
            edit.added.push_back(static_cast<std::uint32_t>(index));
    return edit;
}

std::uint32_t largerCount(std::uint32_t, std::uint32_t inOurs, std::uint32_t inTheirs)
{
    return std::max(inOurs, inTheirs);
}

} // namespace

LineCounts countLines(std::vector<std::uint64_t> hashes)
{
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

LineCounts countLines(const std::vector<std::string_view>& lines)
{
    return countLines(hashesOf(lines));
}

std::vector<std::string_view> mergeLines(const LineCounts& base,
                                         const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs,
                                         MergeChanges* changes, MergeOrder order)
{
    return gathered(keptLines(&base, hashesOf(ours), hashesOf(theirs), order, keptCount), ours,
                    theirs, changes, order);
}

std::vector<std::string_view> unionLines(const std::vector<std::string_view>& ours,
                                         const std::vector<std::string_view>& theirs,
                                         MergeChanges* changes, MergeOrder order)
{
    return gathered(keptLines(nullptr, hashesOf(ours), hashesOf(theirs), order, largerCount), ours,
                    theirs, changes, order);
}

MergeEdit mergeEdit(const LineCounts* base, const std::vector<std::uint64_t>& ours,
                    const std::vector<std::uint64_t>& theirs)
{
    return editOf(base != nullptr
                      ? keptLines(base, ours, theirs, MergeOrder::OursFirst, keptCount)
                      : keptLines(nullptr, ours, theirs, MergeOrder::OursFirst, largerCount));
}

} // namespace lendlist
