#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lendlist {

// Where the entry list keeps the bytes of its lines: a loaded file's text as it was read, and
// blocks for what is added later, filled in order. Nothing moves once kept, nothing is freed one
// by one, and clearing frees a few blocks: a million lines cost no million allocations, and the
// lines of a loaded file lie in memory in the file's order.
class TextArena {
public:
    void clear();
    // Keeps the text itself as the first block; views into it stay valid unless it was short
    // enough to be held inside the string, so the caller takes the data pointer afterwards.
    void adopt(std::string&& text);
    std::string_view adopted() const { return mAdopted; }
    // A copy that stays where it is until clear(), at an address of its own: an empty one takes
    // a byte. Throws std::bad_alloc.
    const char* keep(std::string_view bytes);
    // The next block holds at least this many bytes (a load's lines in one block).
    void reserve(std::size_t bytes);

private:
    std::string mAdopted;
    std::vector<std::unique_ptr<char[]>> mBlocks;
    char* mFree = nullptr;
    std::size_t mLeft = 0;
};

} // namespace lendlist
