#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace lendlist {

// Tuning of the load's sort: std::sort(order, less) gives the same order, slower at a million
// lines (docs/performance-notes.md has the figures).
//
// Sorts slots by `less`, given `head(slot)`: a number that orders like `less` wherever two
// heads differ. Each slot's head travels with it in one array, so that most comparisons are
// decided there without reaching for what the slots name. Slots that come mostly in order
// already (a file this program wrote, with a few lines merged in after it) are sorted where
// they are not and merged with the rest; a long run of them sorts its halves on two threads.
// `less` must not allocate or throw once the sort runs. Without memory for the heads, the
// slots are sorted as they are.
template <typename Head, typename Less>
void sortByHeads(std::span<std::uint32_t> order, const Head& head, const Less& less)
{
    struct Item {
        std::uint64_t head;
        std::uint32_t slot;
    };
    std::vector<Item> items;
    try {
        items.reserve(order.size());
    } catch (const std::bad_alloc&) {
        std::sort(order.begin(), order.end(), less);
        return;
    }
    for (const std::uint32_t slot : order)
        items.push_back({head(slot), slot});
    const auto itemLess = [&less](const Item& a, const Item& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return less(a.slot, b.slot);
    };
    const auto sortedUntil = std::is_sorted_until(items.begin(), items.end(), itemLess);
    if (static_cast<std::size_t>(items.end() - sortedUntil) <= items.size() / 8) {
        std::sort(sortedUntil, items.end(), itemLess);
        std::inplace_merge(items.begin(), sortedUntil, items.end(), itemLess);
        for (std::size_t i = 0; i < items.size(); ++i)
            order[i] = items[i].slot;
        return;
    }
    constexpr std::size_t kParallelFrom = 50'000;
    const auto middle = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
    bool halvesSorted = false;
    if (items.size() >= kParallelFrom && std::thread::hardware_concurrency() > 1) {
        try {
            std::thread firstHalf([&] { std::sort(items.begin(), middle, itemLess); });
            std::sort(middle, items.end(), itemLess);
            firstHalf.join();
            halvesSorted = true;
        } catch (const std::system_error&) { // no thread: one sort below
        }
    }
    if (halvesSorted) {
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
