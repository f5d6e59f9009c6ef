#include "list_changes.h"

#include <algorithm>

namespace lendlist {

namespace {

// Whether `kept` is `all` with some entries taken out, and which: both in list order, so the
// first match is always the right one (equal lines are interchangeable).
bool onlyTakenOut(std::span<const std::size_t> all, std::span<const std::size_t> kept, int offset,
                  std::vector<int>& takenOut)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (next < kept.size() && all[i] == kept[next])
            ++next;
        else
            takenOut.push_back(offset + static_cast<int>(i));
    }
    return next == kept.size();
}

} // namespace

ListChanges findListChanges(std::span<const std::size_t> before, std::span<const std::size_t> after)
{
    // What stays the same at both ends is left alone; the change lies between.
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const auto old = before.subspan(head, before.size() - head - tail);
    const auto now = after.subspan(head, after.size() - head - tail);
    const int at = static_cast<int>(head);

    ListChanges changes;
    if (old.empty() && now.empty())
        return changes; // the same lines (a change of selection or focus)
    if (old.size() > now.size() && onlyTakenOut(old, now, at, changes.removed))
        return changes;
    changes.removed.clear();
    if (now.size() > old.size() && onlyTakenOut(now, old, at, changes.added))
        return changes;
    changes.added.clear();
    // One entry replaced by another that sorts elsewhere (or in the same place): the first one
    // before went, and the last one after came, or the other way round.
    if (old.size() == now.size() && !old.empty()) {
        const int last = at + static_cast<int>(old.size()) - 1;
        if (std::equal(old.begin() + 1, old.end(), now.begin()))
            return {{at}, {last}, true};
        if (std::equal(old.begin(), old.end() - 1, now.begin() + 1))
            return {{last}, {at}, true};
    }
    changes.known = false;
    return changes;
}

} // namespace lendlist
