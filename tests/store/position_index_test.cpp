/*
 * Tests PositionIndex, an array of uint32 slots edited by position, against a std::vector that
 * makes the same edits. A random test mixes single inserts and erases, both near the last edit and
 * anywhere, erases of several positions, appends, truncation and reads of the contiguous span,
 * starting from empty and from reserved room. A second test checks that inserts within reserved
 * capacity keep that capacity, and that an insert into a full index grows it by at least half.
 */
#include "store/position_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace lendlist;

namespace {

// Size and the first differing position, rather than a dump of both arrays.
::testing::AssertionResult sameSlots(const PositionIndex& index,
                                     const std::vector<std::uint32_t>& reference)
{
    // Reports a size mismatch first, then the first position that differs, so a failure prints one
    // line instead of two arrays.
    if (index.size() != reference.size())
        return ::testing::AssertionFailure()
               << "size " << index.size() << ", expected " << reference.size();
    for (std::size_t position = 0; position < reference.size(); ++position)
        if (index[position] != reference[position])
            return ::testing::AssertionFailure()
                   << "position " << position << " holds " << index[position] << ", expected "
                   << reference[position];
    return ::testing::AssertionSuccess();
}

} // namespace

// Edits near the last one and far from it, single and in ascending runs, growing from nothing
// and from a reserved room, against a plain array doing the same.
TEST(PositionIndex, RandomEditsAgreeWithAPlainArray)
{
    std::mt19937 random(29);
    for (const std::size_t reserved : {std::size_t{0}, std::size_t{300}}) {
        PositionIndex index;
        index.reserve(reserved);
        std::vector<std::uint32_t> reference;
        std::uint32_t nextSlot = 0;
        std::size_t lastEdit = 0;
        // For inserts, end is one past the last position so that appending is possible. Half the
        // time the position lies up to two past the last edit, capped at end-1.
        const auto somePosition = [&](std::size_t end) {
            if (end == 0)
                return std::size_t{0};
            if (random() % 2 == 0) // near the last edit
                return std::min(end - 1, lastEdit + random() % 3);
            return static_cast<std::size_t>(random() % end);
        };
        for (int step = 0; step < 4000; ++step) {
            // Actions 0–4 insert, 5–6 erase one, 7 erases many, 8 appends, and 9 truncates on
            // every twentieth step. Every other case, including erases on an empty index, checks
            // the contiguous span.
            const unsigned action = random() % 10;
            const std::string what = "step " + std::to_string(step) + ", action " +
                                     std::to_string(action) + ", reserved " +
                                     std::to_string(reserved);
            if (action < 5) {
                const std::size_t position =
                    reference.empty() ? 0 : somePosition(reference.size() + 1);
                index.insert(position, nextSlot);
                reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(position),
                                 nextSlot++);
                lastEdit = position;
            } else if (action < 7 && !reference.empty()) {
                const std::size_t position = somePosition(reference.size());
                index.erase(position);
                reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(position));
                lastEdit = position;
            } else if (action == 7 && !reference.empty()) {
                std::vector<std::uint32_t> positions;
                for (std::size_t position = 0; position < reference.size(); ++position)
                    if (random() % 4 == 0)
                        positions.push_back(static_cast<std::uint32_t>(position));
                // The positions are ascending and all refer to the index before the erase. The
                // reference erases from the back so that each removal leaves the earlier positions
                // in place.
                index.erase(positions);
                for (auto at = positions.rbegin(); at != positions.rend(); ++at)
                    reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(*at));
                lastEdit = positions.empty() ? lastEdit : positions.front();
            } else if (action == 8) {
                index.pushBack(nextSlot);
                reference.push_back(nextSlot++);
            } else if (action == 9 && step % 20 == 0) {
                const std::size_t size = reference.size() / 2;
                index.truncate(size);
                reference.resize(size);
            } else {
                const std::span<std::uint32_t> all = index.contiguous();
                ASSERT_TRUE(std::equal(all.begin(), all.end(), reference.begin(), reference.end()))
                    << what;
            }
            ASSERT_TRUE(sameSlots(index, reference)) << what;
            // Capacity must never fall below size, whatever the edit.
            ASSERT_GE(index.capacity(), index.size()) << what;
        }
        // A cleared index must accept inserts again, starting at position 0.
        index.clear();
        EXPECT_TRUE(index.empty());
        index.insert(0, 7);
        EXPECT_TRUE(sameSlots(index, {7}));
    }
}

// Within the room reserved, inserts do not reallocate: what the entry list counts on to change
// nothing when memory runs out, and to keep the moves short.
TEST(PositionIndex, InsertsWithinTheReservedRoomKeepTheArray)
{
    PositionIndex index;
    index.reserve(100);
    // reserve may give more room than 100, so the test uses the capacity actually reported.
    const std::size_t room = index.capacity();
    // Alternates inserts at the front and the back until exactly the capacity is filled.
    for (std::uint32_t slot = 0; slot < room; ++slot)
        index.insert(slot % 2 == 0 ? 0 : index.size(), slot);
    EXPECT_EQ(index.capacity(), room);
    // The index is full, so this insert must reallocate, and it must keep the slots and put the
    // new one in place.
    index.insert(room / 2, 1000); // full: grows by half at least
    EXPECT_GE(index.capacity(), room + room / 2);
    EXPECT_EQ(index.size(), room + 1);
    EXPECT_EQ(index[room / 2], 1000u);
}
