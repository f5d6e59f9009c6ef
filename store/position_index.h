#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace lendlist {

// The entry list's order: the slot of the line at each position, kept in one array with a gap
// of unused room in it (a gap buffer).
//
// A line added or deleted in a plain array moves every slot behind it: half the array on
// average, 2 MB at a million lines, which costs more than the rest of a click and delete. Here
// an insert or erase first moves the gap to its position, moving only the slots between the
// two, so that edits near each other (a delete and its undo, lines added where the user looks)
// move almost nothing. An edit far from the last one moves up to the whole array, as a plain
// array always did. Reading stays one array access: positions before the gap are where they
// are, those behind it one gap further on.
class PositionIndex {
public:
    std::size_t size() const { return mCapacity - gapLength(); }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return mCapacity; }

    std::uint32_t operator[](std::size_t position) const
    {
        return mSlots[position < mGapStart ? position : position + gapLength()];
    }

    // Room for `size` slots, growing by half at least; throws std::bad_alloc with nothing
    // changed. Within that room, insert never allocates.
    void reserve(std::size_t size);
    void clear();

    // position <= size(). Grows the room where it is full (std::bad_alloc: nothing changed).
    void insert(std::size_t position, std::uint32_t slot);
    void pushBack(std::uint32_t slot) { insert(size(), slot); }
    void erase(std::size_t position);
    // The slots at these positions (ascending), in one pass from the first to the last.
    void erase(std::span<const std::uint32_t> positions);
    // Keeps the first `size` slots.
    void truncate(std::size_t size);

    // All slots in order as one array, for sorting and passes over the whole list: moves the
    // gap to the end. Valid until the next change.
    std::span<std::uint32_t> contiguous();

private:
    std::size_t gapLength() const { return mGapEnd - mGapStart; }
    void moveGap(std::size_t position);

    std::unique_ptr<std::uint32_t[]> mSlots;
    std::size_t mCapacity = 0;
    std::size_t mGapStart = 0; // positions before it are in place
    std::size_t mGapEnd = 0;   // the slot of position mGapStart lies here
};

} // namespace lendlist
