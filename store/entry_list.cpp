#include "store/entry_list.h"

#include "store/code_page.h"
#include "store/store_error.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lendlist {
namespace {

// Sort keys hold no zero byte but their terminator, so C string order is key order.
int compareKeys(const std::string& a, const std::string& b)
{
    return std::strcmp(a.c_str(), b.c_str());
}

// The first eight bytes as a big-endian number, a short string padded with zeros: numbers
// that differ order like the strings.
std::uint64_t headOf(const std::string& bytes)
{
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i)
        head = (head << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    return head;
}

// Orders slots by their records' keyAndLine. The first bytes of each record travel with its
// slot in one array, so that most comparisons are decided there without reaching for the
// records themselves; without memory for that array, the slots are sorted as they are.
template <typename Records>
void sortByKeyAndLine(std::vector<std::uint32_t>& order, const Records& records)
{
    struct SortItem {
        std::uint64_t head;
        std::uint32_t slot;
    };
    std::vector<SortItem> items;
    try {
        items.reserve(order.size());
    } catch (const std::bad_alloc&) {
        std::sort(order.begin(), order.end(), [&records](std::uint32_t a, std::uint32_t b) {
            return records[a].keyAndLine < records[b].keyAndLine;
        });
        return;
    }
    for (const std::uint32_t slot : order)
        items.push_back({headOf(records[slot].keyAndLine), slot});
    std::sort(items.begin(), items.end(), [&records](const SortItem& a, const SortItem& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return records[a.slot].keyAndLine < records[b.slot].keyAndLine;
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].slot;
}

// Room for one more element, growing by half at a time: reserving exactly one more would copy
// the whole vector on every addition.
void reserveOneMore(std::vector<std::uint32_t>& vector)
{
    if (vector.size() == vector.capacity())
        vector.reserve(vector.size() + vector.size() / 2 + 1);
}

} // namespace

EntryList::EntryList(Collation collation)
    : mCollation(std::move(collation))
{
}

EntryList::Record EntryList::makeRecord(std::string_view line) const
{
    const std::string key = mCollation.sortKey(line);
    Record record;
    record.keyAndLine.reserve(key.size() + line.size());
    record.keyAndLine.append(key).append(line);
    record.keyLength = static_cast<std::uint32_t>(key.size());
    return record;
}

std::uint32_t EntryList::store(Record record)
{
    if (!mFree.empty()) {
        const std::uint32_t slot = mFree.back();
        mRecords[slot] = std::move(record);
        mFree.pop_back();
        return slot;
    }
    mRecords.push_back(std::move(record));
    return static_cast<std::uint32_t>(mRecords.size() - 1);
}

void EntryList::checkPosition(int position) const
{
    if (position < 0 || position >= count())
        throw listIndexError(position);
}

const EntryList::Record& EntryList::recordAt(int position) const
{
    checkPosition(position);
    return mRecords[mOrder[position]];
}

EntryList::Record& EntryList::recordAt(int position)
{
    checkPosition(position);
    return mRecords[mOrder[position]];
}

bool EntryList::startsIgnorable(std::string_view line) const
{
    return !line.empty() && mCollation.isIgnorable(static_cast<unsigned char>(line.front()));
}

// Frees a line's slot for reuse.
void EntryList::forget(std::uint32_t slot)
{
    if (startsIgnorable(mRecords[slot].line()))
        --mIgnorableStarts;
    mSelected.erase(slot);
    mRecords[slot] = Record{};
    mFree.push_back(slot);
}

void EntryList::notify() const
{
    if (mChangeNotice)
        mChangeNotice();
}

std::string EntryList::lineAt(int position) const { return std::string(recordAt(position).line()); }

std::string_view EntryList::lineViewAt(int position) const { return recordAt(position).line(); }

bool EntryList::isSelected(int position) const { return recordAt(position).selected; }

// After every line that sorts no later: equal lines keep the order they came in.
int EntryList::sortedPlace(const Record& record) const
{
    const auto place = std::upper_bound(mOrder.begin(), mOrder.end(), record.keyAndLine,
                                        [this](const std::string& key, std::uint32_t slot) {
                                            return key < mRecords[slot].keyAndLine;
                                        });
    return static_cast<int>(place - mOrder.begin());
}

int EntryList::addLine(std::string_view line)
{
    int position = 0;
    try {
        Record record = makeRecord(line);
        position = sortedPlace(record);
        reserveOneMore(mOrder);
        reserveOneMore(mFree); // so that a later delete cannot fail
        const bool ignorableStart = startsIgnorable(record.line());
        const std::uint32_t slot = store(std::move(record));
        mOrder.insert(mOrder.begin() + position, slot);
        if (ignorableStart)
            ++mIgnorableStarts;
    } catch (const std::bad_alloc&) {
        throw insertError();
    }
    if (mFocus < 0)
        mFocus = 0;
    else if (position <= mFocus)
        ++mFocus;
    notify();
    return position;
}

int EntryList::replaceLine(int position, std::string_view line)
{
    if (position < 0 || position >= count())
        return addLine(line); // deleting such a position does nothing
    const int n = count();
    int newPosition = 0;
    try {
        Record record = makeRecord(line);
        // Where adding would place it with the old line gone: the old line counts among those
        // before the place only when it sorts no later than the new one.
        newPosition = sortedPlace(record);
        if (newPosition > position)
            --newPosition;
        // From here on nothing allocates: the new line takes over the old line's slot.
        const std::uint32_t slot = mOrder[position];
        if (startsIgnorable(mRecords[slot].line()))
            --mIgnorableStarts;
        if (startsIgnorable(record.line()))
            ++mIgnorableStarts;
        mSelected.erase(slot);
        mRecords[slot] = std::move(record);
        const auto at = mOrder.begin();
        if (newPosition >= position)
            std::rotate(at + position, at + position + 1, at + newPosition + 1);
        else
            std::rotate(at + newPosition, at + position, at + position + 1);
    } catch (const std::bad_alloc&) {
        throw insertError();
    }
    // The focus as deleteLine and then addLine leave it.
    int focus = position < mFocus || mFocus >= n - 1 ? mFocus - 1 : mFocus;
    if (focus < 0)
        focus = 0;
    else if (newPosition <= focus)
        ++focus;
    mFocus = focus;
    notify();
    return newPosition;
}

void EntryList::deleteLine(int position)
{
    if (position < 0 || position >= count())
        return;
    forget(mOrder[position]);
    mOrder.erase(mOrder.begin() + position);
    if (position < mFocus || mFocus >= count())
        --mFocus;
    notify();
}

void EntryList::deleteSelectedLines()
{
    std::size_t kept = 0;
    int newFocus = -1;
    for (std::size_t position = 0; position < mOrder.size(); ++position) {
        const std::uint32_t slot = mOrder[position];
        // The focus goes to the first line kept at or after its old place.
        if (newFocus < 0 && static_cast<int>(position) >= mFocus && !mRecords[slot].selected)
            newFocus = static_cast<int>(kept);
        if (mRecords[slot].selected) {
            forget(slot);
        } else {
            mOrder[kept++] = slot;
        }
    }
    if (kept == mOrder.size())
        return;
    mOrder.resize(kept);
    mFocus = newFocus >= 0 ? newFocus : static_cast<int>(kept) - 1;
    notify();
}

void EntryList::toggleSelection(int position)
{
    Record& record = recordAt(position);
    if (record.selected)
        mSelected.erase(mOrder[position]);
    else
        mSelected.insert(mOrder[position]);
    record.selected = !record.selected;
    mFocus = position;
    notify();
}

void EntryList::moveFocus(int position)
{
    checkPosition(position);
    mFocus = position;
    notify();
}

void EntryList::selectOnly(int position)
{
    checkPosition(position);
    // Only the selected lines are visited, so this costs nothing on a long list.
    for (const std::uint32_t slot : mSelected)
        mRecords[slot].selected = false;
    mSelected.clear();
    mSelected.insert(mOrder[position]);
    mRecords[mOrder[position]].selected = true;
    mFocus = position;
    notify();
}

std::optional<int> EntryList::findByPrefix(std::string_view text) const
{
    // Only lines whose sort keys lie within the prefix bounds can begin with the text, so the
    // search touches a short run of lines instead of the whole list.
    if (text.empty())
        return mOrder.empty() ? std::nullopt : std::optional<int>(0);
    const Collation::PrefixBounds bounds = mCollation.prefixBounds(text);
    if (!bounds.bounded) {
        // The sort keys cannot narrow the search. A text that begins with an ignored character
        // can only match lines that begin with one, which are usually none.
        if (mCollation.isIgnorable(static_cast<unsigned char>(text.front())) &&
            mIgnorableStarts == 0)
            return std::nullopt;
        for (std::size_t position = 0; position < mOrder.size(); ++position)
            if (cp1252::beginsWithIgnoringCase(mRecords[mOrder[position]].line(), text))
                return static_cast<int>(position);
        return std::nullopt;
    }
    auto from = std::lower_bound(mOrder.begin(), mOrder.end(), bounds.lower,
                                 [this](std::uint32_t slot, const std::string& bound) {
                                     return compareKeys(mRecords[slot].keyAndLine, bound) < 0;
                                 });
    for (auto it = from; it != mOrder.end(); ++it) {
        const Record& record = mRecords[*it];
        if (compareKeys(record.keyAndLine, bounds.upper) >= 0)
            break;
        if (cp1252::beginsWithIgnoringCase(record.line(), text))
            return static_cast<int>(it - mOrder.begin());
    }
    return std::nullopt;
}

template <typename Lines> void EntryList::replaceAll(const Lines& lines)
{
    mRecords.clear();
    mFree.clear();
    mOrder.clear();
    mSelected.clear();
    mIgnorableStarts = 0;
    bool outOfMemory = false;
    try {
        // Room to spare, so that the first lines added later do not move every record. Memory
        // that is reserved but not yet used costs next to nothing.
        const std::size_t room = lines.size() + lines.size() / 4 + 64;
        mRecords.reserve(room);
        mOrder.reserve(room);
        for (const std::string_view line : lines) {
            mRecords.push_back(makeRecord(line));
            if (startsIgnorable(line))
                ++mIgnorableStarts;
            mOrder.push_back(static_cast<std::uint32_t>(mRecords.size() - 1));
        }
    } catch (const std::bad_alloc&) {
        outOfMemory = true; // keep the lines stored so far
    }
    // Records compare by key and then bytes, so equal records are identical lines and this
    // gives exactly the order that adding the lines one by one would.
    sortByKeyAndLine(mOrder, mRecords);
    mFocus = mOrder.empty() ? -1 : 0;
    notify();
    if (outOfMemory)
        throw insertError();
}

void EntryList::replaceAllLines(std::span<const std::string_view> lines) { replaceAll(lines); }

void EntryList::replaceAllLines(const std::vector<std::string>& lines) { replaceAll(lines); }

void EntryList::replaceAllLines(std::initializer_list<std::string_view> lines)
{
    replaceAll(lines);
}

void EntryList::forEachLine(const std::function<void(std::string_view)>& visit) const
{
    for (const std::uint32_t slot : mOrder)
        visit(mRecords[slot].line());
}

std::vector<std::string> EntryList::allLines() const
{
    std::vector<std::string> lines;
    lines.reserve(mOrder.size());
    for (const std::uint32_t slot : mOrder)
        lines.emplace_back(mRecords[slot].line());
    return lines;
}

} // namespace lendlist
