/*
 * Copies text into owned blocks, filled in order from mFree; a copy that does not fit what is left
 * of the current block starts a new block, and clear() frees all blocks and the adopted text at
 * once.
 */
#include "store/text_arena.h"

#include <algorithm>
#include <cstring>

namespace lendlist {
namespace {

constexpr std::size_t kBlockSize = std::size_t{64} << 10;

} // namespace

void TextArena::clear()
{
    mAdopted = std::string();
    mBlocks.clear();
    mFree = nullptr;
    mLeft = 0;
}

void TextArena::adopt(std::string&& text) { mAdopted = std::move(text); }

void TextArena::reserve(std::size_t bytes)
{
    if (bytes <= mLeft)
        return;
    mBlocks.reserve(mBlocks.size() + 1);
    mBlocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    mFree = mBlocks.back().get();
    mLeft = bytes;
}

const char* TextArena::keep(std::string_view bytes)
{
    const std::size_t size = std::max<std::size_t>(bytes.size(), 1);
    // A 10-byte copy with 4 bytes left opens a 64 KiB block, while a 100 KiB copy gets a block of
    // exactly its own size.
    if (size > mLeft)
        reserve(std::max(size, kBlockSize));
    char* kept = mFree;
    if (!bytes.empty())
        std::memcpy(kept, bytes.data(), bytes.size());
    mFree += size;
    mLeft -= size;
    return kept;
}

} // namespace lendlist
