#include "store/entry_list.h"

#include "store/both_at_once.h"
#include "store/memory_hints.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

// Tuning: the sort a load or a merge ends with. std::sort over compare() gives the same order,
// slower at a million lines (docs/performance-notes.md has the figures).

namespace lendlist {

// The head of each line's sort key travels with its slot in one array, so that most comparisons
// are decided there without reaching for the lines; only lines whose heads are equal are
// compared whole. The heads are made for the sort and freed after it: a million whole keys kept
// beside the lines would cost more memory than their text. A long list makes its heads and sorts
// its halves on two threads, each with a collator of its own. Without memory for the heads, the
// slots are sorted as they are.
void EntryList::sortOrder()
{
    const auto less = [this](std::uint32_t a, std::uint32_t b) {
        return compare(mRecords[a], mRecords[b]) < 0;
    };
    struct SortItem {
        Collation::KeyHead head;
        std::uint32_t slot;
    };
    const auto lessIn = [this](const Collation& collation) {
        return [this, &collation](const SortItem& a, const SortItem& b) {
            if (const int order = std::memcmp(a.head.data(), b.head.data(), a.head.size()))
                return order < 0;
            return orderOf(collation, mRecords[a.slot].line(), mRecords[b.slot].line()) < 0;
        };
    };
    const std::span<std::uint32_t> order = mOrder;
    std::vector<SortItem> items;
    constexpr std::size_t kParallelFrom = 50'000;
    std::optional<Collation> second; // the other thread's, where there is one
    try {
        items.reserve(order.size());
        preferHugePages(items.data(), items.capacity() * sizeof(SortItem));
        items.resize(order.size());
        const auto makeHeads = [&](const Collation& collation, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                items[i] = {collation.keyHead(mRecords[order[i]].line()), order[i]};
        };
        if (items.size() >= kParallelFrom && std::thread::hardware_concurrency() > 1) {
            second.emplace(mCollation.copyForThread());
            bothAtOnce([&] { makeHeads(*second, 0, items.size() / 2); },
                       [&] { makeHeads(mCollation, items.size() / 2, items.size()); });
        } else {
            makeHeads(mCollation, 0, items.size());
        }
    } catch (const std::bad_alloc&) {
        std::sort(order.begin(), order.end(), less);
        return;
    }
    const auto itemLess = lessIn(mCollation);
    // Lines that come mostly in order already (a file this program wrote, a list with a few
    // lines merged in after it) are sorted where they are not, and merged with the rest.
    const auto sortedUntil = std::is_sorted_until(items.begin(), items.end(), itemLess);
    if (static_cast<std::size_t>(items.end() - sortedUntil) <= items.size() / 8) {
        std::sort(sortedUntil, items.end(), itemLess);
        std::inplace_merge(items.begin(), sortedUntil, items.end(), itemLess);
        for (std::size_t i = 0; i < items.size(); ++i)
            order[i] = items[i].slot;
        return;
    }
    // The comparisons allocate nothing, so neither half can fail once its thread runs.
    const auto middle = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
    if (second) {
        bothAtOnce([&] { std::sort(items.begin(), middle, lessIn(*second)); },
                   [&] { std::sort(middle, items.end(), itemLess); });
        auto a = items.begin();
        auto b = middle;
        auto out = order.begin();
        while (a != middle && b != items.end())
            *out++ = itemLess(*b, *a) ? (b++)->slot : (a++)->slot;
        for (; a != middle; ++a)
            *out++ = a->slot;
        for (; b != items.end(); ++b)
            *out++ = b->slot;
        return;
    }
    std::sort(items.begin(), items.end(), itemLess);
    for (std::size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].slot;
}

} // namespace lendlist
