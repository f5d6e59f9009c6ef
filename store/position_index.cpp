#include "store/position_index.h"

#include "store/memory_hints.h"

#include <algorithm>

namespace lendlist {

void PositionIndex::reserve(std::size_t size)
{
    if (size <= mCapacity)
        return;
    // Growing by half at least: room for exactly one more would copy the whole array on every
    // addition.
    const std::size_t capacity = std::max(size, mCapacity + mCapacity / 2 + 1);
    auto slots = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
    preferHugePages(slots.get(), capacity * sizeof(std::uint32_t));
    const std::size_t tail = mCapacity - mGapEnd;
    std::copy(mSlots.get(), mSlots.get() + mGapStart, slots.get());
    std::copy(mSlots.get() + mGapEnd, mSlots.get() + mCapacity, slots.get() + capacity - tail);
    mSlots = std::move(slots);
    mCapacity = capacity;
    mGapEnd = capacity - tail;
}

void PositionIndex::clear()
{
    mGapStart = 0;
    mGapEnd = mCapacity;
}

// Only the slots between the gap and the position move, across the gap. A pass over many
// positions (a delete or undo of many lines) moves one slot at a time, without a memmove call.
void PositionIndex::moveGap(std::size_t position)
{
    std::uint32_t* const slots = mSlots.get();
    if (position == mGapStart + 1) {
        slots[mGapStart++] = slots[mGapEnd++];
    } else if (position < mGapStart) {
        std::copy_backward(slots + position, slots + mGapStart, slots + mGapEnd);
        mGapEnd -= mGapStart - position;
        mGapStart = position;
    } else if (position > mGapStart) {
        const std::size_t count = position - mGapStart;
        std::copy(slots + mGapEnd, slots + mGapEnd + count, slots + mGapStart);
        mGapStart += count;
        mGapEnd += count;
    }
}

void PositionIndex::insert(std::size_t position, std::uint32_t slot)
{
    if (gapLength() == 0)
        reserve(mCapacity + 1);
    moveGap(position);
    mSlots[mGapStart++] = slot;
}

void PositionIndex::erase(std::size_t position)
{
    moveGap(position);
    ++mGapEnd;
}

// Each position, less those erased before it, is where that slot stands by then.
void PositionIndex::erase(std::span<const std::uint32_t> positions)
{
    for (std::size_t i = 0; i < positions.size(); ++i)
        erase(positions[i] - i);
}

void PositionIndex::truncate(std::size_t size)
{
    if (size >= this->size())
        return;
    moveGap(size);
    mGapEnd = mCapacity;
}

std::span<std::uint32_t> PositionIndex::contiguous()
{
    moveGap(size());
    return {mSlots.get(), mGapStart};
}

} // namespace lendlist
