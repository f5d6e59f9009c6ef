#include "store/entry_list.h"

#include "store/code_page.h"
#include "store/memory_hints.h"
#include "store/store_error.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace lendlist {
namespace {

// Room for `more` elements, growing by half at least: reserving exactly one more would copy
// the whole vector on every addition.
void reserveMore(std::vector<std::uint32_t>& vector, std::size_t more = 1)
{
    if (vector.capacity() - vector.size() < more)
        vector.reserve(std::max(vector.size() + more, vector.size() + vector.size() / 2 + 1));
}

// The first position whose slot `before` is false for, in an order where it is true for a run
// of slots from the first.
template <typename Before>
std::size_t partitionPoint(const std::vector<std::uint32_t>& order, Before before)
{
    return static_cast<std::size_t>(std::partition_point(order.begin(), order.end(), before) -
                                    order.begin());
}

// The positions ascend.
void eraseAt(std::vector<std::uint32_t>& order, std::span<const std::uint32_t> positions)
{
    auto out = order.begin() + positions.front();
    std::size_t next = 0;
    for (std::size_t position = positions.front(); position < order.size(); ++position) {
        if (next < positions.size() && positions[next] == position)
            ++next;
        else
            *out++ = order[position];
    }
    order.erase(out, order.end());
}

// Puts each slot in at its position (ascending, counted in the order as it ends) in one pass
// from the back. The room must be there: nothing allocates.
void insertAt(std::vector<std::uint32_t>& order, std::span<const std::uint32_t> positions,
              std::span<const std::uint32_t> slots)
{
    std::size_t read = order.size();
    order.resize(order.size() + slots.size());
    std::size_t write = order.size();
    for (std::size_t index = slots.size(); index-- > 0;) {
        const std::size_t behind = write - positions[index] - 1;
        std::move_backward(order.begin() + static_cast<std::ptrdiff_t>(read - behind),
                           order.begin() + static_cast<std::ptrdiff_t>(read),
                           order.begin() + static_cast<std::ptrdiff_t>(write));
        read -= behind;
        write -= behind + 1;
        order[write] = slots[index];
    }
}

// Below this many lines per selected one, the selected lines are found by a binary search each
// rather than by a pass over the list.
constexpr std::size_t kLinesPerSearch = 64;

// How many lines ahead a pass in list order asks for records and texts.
constexpr std::size_t kRecordsAhead = 16;
constexpr std::size_t kTextAhead = 8;

} // namespace

EntryList::EntryList(Collation collation)
    : mCollation(std::move(collation))
{
}

EntryList::Record EntryList::makeRecord(std::string_view line)
{
    if (line.size() > kLongestLine)
        throw std::bad_alloc(); // as much a line the list cannot store as one without memory
    Record record;
    record.text = mArena.keep(line);
    record.length = static_cast<std::uint32_t>(line.size());
    return record;
}

int EntryList::orderOf(const Collation& collation, std::string_view a, std::string_view b)
{
    if (const int order = collation.compare(a, b))
        return order;
    return a.compare(b);
}

int EntryList::compare(const Record& a, const Record& b) const
{
    return orderOf(mCollation, a.line(), b.line());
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

void EntryList::forget(std::uint32_t slot)
{
    if (startsIgnorable(mRecords[slot].line()))
        --mIgnorableStarts;
    if (mRecords[slot].selected)
        --mSelectedCount;
    mRecords[slot] = Record{};
    // Its bytes stay in the arena until the list is replaced. Without room to note the slot,
    // it is not reused.
    if (mFree.size() < mFree.capacity())
        mFree.push_back(slot);
}

// Where there is no room left, the stale slots go first (cleared, freed, listed twice), unless
// there are few of them: then it grows, and tidies later.
void EntryList::noteSelected(std::uint32_t slot)
{
    if (mSelected.size() == mSelected.capacity() && mSelected.size() > 2 * mSelectedCount + 64) {
        std::erase_if(mSelected,
                      [this](std::uint32_t listed) { return !mRecords[listed].selected; });
        std::sort(mSelected.begin(), mSelected.end());
        mSelected.erase(std::unique(mSelected.begin(), mSelected.end()), mSelected.end());
    }
    mSelected.push_back(slot);
}

// Lines the collation calls equal are identical, so the slot is looked for among them.
int EntryList::positionOfSlot(std::uint32_t slot) const
{
    const Record& record = mRecords[slot];
    std::size_t at = partitionPoint(
        mOrder, [&](std::uint32_t listed) { return compare(mRecords[listed], record) < 0; });
    while (at < mOrder.size() && mOrder[at] != slot)
        ++at;
    return static_cast<int>(at);
}

std::vector<std::uint32_t> EntryList::selectedPlaces() const
{
    std::vector<std::uint32_t> places;
    if (mSelectedCount == 0)
        return places;
    places.reserve(mSelectedCount);
    if (mSelectedCount * kLinesPerSearch < mOrder.size()) {
        for (const std::uint32_t slot : mSelected)
            if (mRecords[slot].selected)
                places.push_back(static_cast<std::uint32_t>(positionOfSlot(slot)));
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        return places;
    }
    for (std::size_t position = 0; position < mOrder.size(); ++position)
        if (mRecords[mOrder[position]].selected)
            places.push_back(static_cast<std::uint32_t>(position));
    return places;
}

std::vector<int> EntryList::selectedPositions() const
{
    const std::vector<std::uint32_t> places = selectedPlaces();
    return std::vector<int>(places.begin(), places.end());
}

// The focus stays with its line, or goes to the first line kept after it, else to the last one:
// either way, back by the lines taken before it.
void EntryList::removeLines(std::span<const std::uint32_t> positions, LineSet* taken)
{
    if (positions.empty())
        return;
    if (taken != nullptr) {
        taken->mRecords.reserve(positions.size());
        taken->mPositions.assign(positions.begin(), positions.end());
    }
    try {
        mFree.reserve(mFree.size() + positions.size());
    } catch (const std::bad_alloc&) { // the slots are not reused
    }
    const int before = static_cast<int>(
        std::lower_bound(positions.begin(), positions.end(), static_cast<std::uint32_t>(mFocus)) -
        positions.begin());
    for (const std::uint32_t position : positions) {
        const std::uint32_t slot = mOrder[position];
        if (taken != nullptr)
            taken->mRecords.push_back(mRecords[slot]);
        forget(slot);
    }
    eraseAt(mOrder, positions);
    mFocus = mOrder.empty() ? -1 : std::min(mFocus - before, count() - 1);
    ++mLineChanges;
}

void EntryList::notify() const
{
    if (mChangeNotice)
        mChangeNotice();
}

std::string EntryList::lineAt(int position) const { return std::string(recordAt(position).line()); }

std::string_view EntryList::lineViewAt(int position) const { return recordAt(position).line(); }

// No two lines the list holds share the first byte of their text (the arena gives an empty line
// a byte too), and a line's text stays where it is while the line is in the list.
std::size_t EntryList::entryIdAt(int position) const
{
    return reinterpret_cast<std::uintptr_t>(recordAt(position).text);
}

bool EntryList::isSelected(int position) const { return recordAt(position).selected; }

// After every line that sorts no later: equal lines keep the order they came in.
int EntryList::sortedPlace(const Record& record) const
{
    return static_cast<int>(partitionPoint(
        mOrder, [&](std::uint32_t slot) { return compare(record, mRecords[slot]) >= 0; }));
}

int EntryList::addLine(std::string_view line, Focus focus)
{
    int position = 0;
    try {
        Record record = makeRecord(line);
        position = sortedPlace(record);
        reserveMore(mOrder);
        reserveMore(mFree); // so that a later delete cannot fail
        const bool ignorableStart = startsIgnorable(record.line());
        const std::uint32_t slot = store(std::move(record));
        mOrder.insert(mOrder.begin() + position, slot);
        if (ignorableStart)
            ++mIgnorableStarts;
    } catch (const std::bad_alloc&) {
        throw insertError();
    }
    if (focus == Focus::ToNewLine || mFocus < 0)
        mFocus = focus == Focus::ToNewLine ? position : 0;
    else if (position <= mFocus)
        ++mFocus;
    ++mLineChanges;
    notify();
    return position;
}

int EntryList::replaceLine(int position, std::string_view line, Focus focus)
{
    if (position < 0 || position >= count())
        return addLine(line, focus); // deleting such a position does nothing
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
        if (mRecords[slot].selected)
            --mSelectedCount;
        mRecords[slot] = std::move(record);
        const auto old = mOrder.begin() + position;
        const auto now = mOrder.begin() + newPosition;
        if (newPosition < position)
            std::rotate(now, old, old + 1);
        else
            std::rotate(old, old + 1, now + 1);
    } catch (const std::bad_alloc&) {
        throw insertError();
    }
    // The focus as deleteLine and then addLine leave it.
    int kept = position < mFocus || mFocus >= n - 1 ? mFocus - 1 : mFocus;
    if (kept < 0)
        kept = 0;
    else if (newPosition <= kept)
        ++kept;
    mFocus = focus == Focus::ToNewLine ? newPosition : kept;
    ++mLineChanges;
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
    ++mLineChanges;
    notify();
}

void EntryList::deleteSelectedLines()
{
    const std::vector<std::uint32_t> places = selectedPlaces();
    removeLines(places, nullptr);
    mSelected.clear(); // no line is selected now
    if (!places.empty())
        notify();
}

EntryList::LineSet EntryList::takeSelectedLines()
{
    LineSet taken;
    const std::vector<std::uint32_t> places = selectedPlaces();
    removeLines(places, &taken);
    mSelected.clear();
    if (!places.empty())
        notify();
    return taken;
}

EntryList::LineSet EntryList::copyLines(std::span<const int> positions) const
{
    LineSet copy;
    copy.mRecords.reserve(positions.size());
    copy.mPositions.reserve(positions.size());
    for (const int position : positions) {
        copy.mRecords.push_back(recordAt(position));
        copy.mPositions.push_back(static_cast<std::uint32_t>(position));
    }
    return copy;
}

void EntryList::exchangeLines(std::span<const std::uint32_t> take, const LineSet& put, int focus)
{
    const auto ascending = [](std::span<const std::uint32_t> positions, std::size_t end) {
        return std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<>()) ==
                   positions.end() &&
               (positions.empty() || positions.back() < end);
    };
    const std::size_t kept = mOrder.size() - std::min(take.size(), mOrder.size());
    const std::size_t end = kept + put.size();
    if (!ascending(take, mOrder.size()) || !ascending(put.mPositions, end))
        throw listIndexError(take.empty() ? static_cast<long long>(end)
                                          : static_cast<long long>(take.back()));
    // All the room first, so that nothing fails once lines have moved.
    std::vector<std::uint32_t> slots;
    try {
        slots.reserve(put.size());
        reserveMore(mOrder, end - std::min(end, mOrder.size()));
        mFree.reserve(mFree.size() + take.size());
        const std::size_t freeSlots = mFree.size() + take.size();
        if (put.size() > freeSlots)
            mRecords.reserve(mRecords.size() + put.size() - freeSlots);
        mSelected.reserve(mSelected.size() + put.size());
    } catch (const std::bad_alloc&) {
        throw insertError();
    }
    removeLines(take, nullptr);
    for (const Record& record : put.mRecords) {
        if (startsIgnorable(record.line()))
            ++mIgnorableStarts;
        slots.push_back(store(record));
        if (record.selected) {
            mSelected.push_back(slots.back());
            ++mSelectedCount;
        }
    }
    if (!slots.empty())
        insertAt(mOrder, put.mPositions, slots);
    mFocus = mOrder.empty() ? -1 : std::clamp(focus, 0, count() - 1);
    ++mLineChanges;
    notify();
}

void EntryList::toggleSelection(int position)
{
    Record& record = recordAt(position);
    if (record.selected) {
        --mSelectedCount;
    } else {
        noteSelected(mOrder[position]);
        ++mSelectedCount;
    }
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
    mSelected.push_back(mOrder[position]);
    mSelectedCount = 1;
    mRecords[mOrder[position]].selected = true;
    mFocus = position;
    notify();
}

std::optional<int> EntryList::findByPrefix(std::string_view text) const
{
    if (text.empty())
        return mOrder.empty() ? std::nullopt : std::optional<int>(0);
    // A text that begins with a character the collation ignores can only match lines that
    // begin with one, which are usually none.
    if (mCollation.isIgnorable(static_cast<unsigned char>(text.front())) && mIgnorableStarts == 0)
        return std::nullopt;
    // A scan of a million lines takes some 50 ms, three frames: where it can, the search looks
    // only at the run of lines that the collation puts among those that begin with the text.
    if (!mCollation.boundsPrefix(text)) {
        for (std::size_t position = 0; position < mOrder.size(); ++position)
            if (cp1252::beginsWithIgnoringCase(mRecords[mOrder[position]].line(), text))
                return static_cast<int>(position);
        return std::nullopt;
    }
    const std::size_t from = partitionPoint(mOrder, [&](std::uint32_t slot) {
        return mCollation.compare(mRecords[slot].line(), text) < 0;
    });
    // The run's end is looked for only now and then, and where a line begins with the text: a
    // comparison costs a hundred times the look at a line's first bytes.
    constexpr std::size_t kLinesPerEndCheck = 16;
    for (std::size_t position = from; position < mOrder.size(); ++position) {
        const std::string_view line = mRecords[mOrder[position]].line();
        if (cp1252::beginsWithIgnoringCase(line, text))
            return mCollation.isPastPrefix(line, text) ? std::nullopt
                                                       : std::optional<int>(position);
        if ((position - from) % kLinesPerEndCheck == 0 && mCollation.isPastPrefix(line, text))
            break;
    }
    return std::nullopt;
}

void EntryList::clearAll()
{
    mRecords.clear();
    mFree.clear();
    mOrder.clear();
    mSelected.clear();
    mSelectedCount = 0;
    mIgnorableStarts = 0;
    mArena.clear();
    ++mGeneration;
    ++mLineChanges;
}

void EntryList::reserveRecords(std::size_t room)
{
    mRecords.reserve(room);
    preferHugePages(mRecords.data(), mRecords.capacity() * sizeof(Record));
    mOrder.reserve(room);
    preferHugePages(mOrder.data(), mOrder.capacity() * sizeof(std::uint32_t));
}

template <typename Lines> void EntryList::replaceAll(const Lines& lines)
{
    clearAll();
    bool outOfMemory = false;
    try {
        // Room to spare, so that the first lines added later do not move every record. Memory
        // that is reserved but not yet used costs next to nothing.
        const std::size_t room = lines.size() + lines.size() / 8 + 64;
        reserveRecords(room);
        std::size_t bytes = 0;
        std::size_t storable = 0; // the lines before the first that is too long
        for (const std::string_view line : lines) {
            if (line.size() > kLongestLine) {
                outOfMemory = true;
                break;
            }
            bytes += std::max<std::size_t>(line.size(), 1);
            ++storable;
        }
        mArena.reserve(bytes);
        for (const std::string_view line : lines) {
            if (storable-- == 0)
                break;
            Record record;
            record.text = mArena.keep(line);
            record.length = static_cast<std::uint32_t>(line.size());
            mRecords.push_back(record);
            mOrder.push_back(static_cast<std::uint32_t>(mRecords.size() - 1));
        }
    } catch (const std::bad_alloc&) {
        outOfMemory = true; // keep the lines stored so far
    }
    finishReplace(outOfMemory);
}

void EntryList::adoptText(std::string&& text, std::vector<std::string_view>&& lines)
{
    clearAll();
    bool outOfMemory = false;
    try {
        const char* const was = text.data();
        mArena.adopt(std::move(text));
        const char* const now = mArena.adopted().data();
        const std::size_t room = lines.size() + lines.size() / 8 + 64;
        reserveRecords(room);
        for (const std::string_view line : lines) {
            // The lines before one too long to store are kept, as when memory runs out there.
            if (line.size() > kLongestLine) {
                outOfMemory = true;
                break;
            }
            Record record;
            record.text = now + (line.data() - was);
            record.length = static_cast<std::uint32_t>(line.size());
            mRecords.push_back(record);
            mOrder.push_back(static_cast<std::uint32_t>(mRecords.size() - 1));
        }
        std::vector<std::string_view>().swap(lines);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    finishReplace(outOfMemory);
}

void EntryList::finishReplace(bool outOfMemory)
{
    const std::span<const std::uint32_t> kept = mOrder;
    mIgnorableStarts = static_cast<std::size_t>(
        std::count_if(kept.begin(), kept.end(), [this](std::uint32_t slot) {
            return startsIgnorable(mRecords[slot].line());
        }));
    // Records compare by collation and then bytes, so equal records are identical lines and
    // this gives exactly the order that adding the lines one by one would.
    sortOrder();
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
    forEachLine(0, mOrder.size(), visit);
}

// The records lie in the order the lines were read and the order array is in list order: for a
// file that was not in order, each line costs two cache misses (its record, then its text). Both
// are asked for some lines ahead, so that memory fetches many at once.
template <typename Visit>
void EntryList::forEachRecord(std::size_t from, std::size_t to, const Visit& visit) const
{
    to = std::min(to, mOrder.size());
    for (std::size_t i = from; i < to; ++i) {
        if (i + kRecordsAhead < to)
            __builtin_prefetch(&mRecords[mOrder[i + kRecordsAhead]]);
        if (i + kTextAhead < to)
            __builtin_prefetch(mRecords[mOrder[i + kTextAhead]].text);
        visit(mRecords[mOrder[i]]);
    }
}

void EntryList::forEachLine(std::size_t from, std::size_t to,
                            const std::function<void(std::string_view)>& visit) const
{
    forEachRecord(from, to, [&visit](const Record& record) { visit(record.line()); });
}

std::uint64_t EntryList::lineBytes(std::size_t from, std::size_t to) const
{
    to = std::min(to, mOrder.size());
    std::uint64_t bytes = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (i + kRecordsAhead < to)
            __builtin_prefetch(&mRecords[mOrder[i + kRecordsAhead]]);
        bytes += mRecords[mOrder[i]].length;
    }
    return bytes;
}

void EntryList::forEachLineWithOffset(
    const std::function<void(std::string_view, std::optional<std::size_t>)>& visit) const
{
    const std::string_view text = mArena.adopted();
    const auto textAt = reinterpret_cast<std::uintptr_t>(text.data());
    forEachRecord(0, mOrder.size(), [&](const Record& record) {
        // Before the text, the difference wraps around to more than its size.
        const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(record.text) - textAt;
        if (offset <= text.size() && text.size() - offset >= record.length)
            visit(record.line(), offset);
        else
            visit(record.line(), std::nullopt);
    });
}

std::vector<std::string> EntryList::allLines() const
{
    std::vector<std::string> lines;
    lines.reserve(mOrder.size());
    for (std::size_t position = 0; position < mOrder.size(); ++position)
        lines.emplace_back(mRecords[mOrder[position]].line());
    return lines;
}

// The added lines are sorted among themselves and each placed by a binary search, so that the
// new order is built in one pass over the old one; their slots follow the records, and the
// removed lines' slots are freed.
void EntryList::takeInChanges(std::span<const std::uint32_t> removed,
                              std::span<const std::string_view> added)
{
    const std::size_t count = mOrder.size();
    std::vector<std::uint32_t> order;
    std::vector<Record> records;
    try {
        records.reserve(added.size());
        for (const std::string_view line : added)
            records.push_back(makeRecord(line));
        std::sort(records.begin(), records.end(),
                  [this](const Record& a, const Record& b) { return compare(a, b) < 0; });
        std::vector<std::size_t> places(records.size());
        for (std::size_t index = 0; index < records.size(); ++index)
            places[index] = static_cast<std::size_t>(sortedPlace(records[index]));
        order.reserve(count - std::min(removed.size(), count) + records.size());
        auto next = static_cast<std::uint32_t>(mRecords.size());
        std::size_t add = 0;
        std::size_t remove = 0;
        for (std::size_t position = 0; position <= count; ++position) {
            for (; add < records.size() && places[add] == position; ++add)
                order.push_back(next++);
            if (position == count)
                break;
            if (remove < removed.size() && removed[remove] == position)
                ++remove;
            else
                order.push_back(mOrder[position]);
        }
        mRecords.reserve(mRecords.size() + records.size());
        mFree.reserve(mFree.size() + removed.size());
        mOrder.reserve(order.size());
    } catch (const std::bad_alloc&) {
        throw insertError();
    }
    for (const std::uint32_t position : removed)
        if (position < count)
            forget(mOrder[position]);
    for (Record& record : records) {
        if (startsIgnorable(record.line()))
            ++mIgnorableStarts;
        mRecords.push_back(record);
    }
    for (const std::uint32_t slot : mSelected)
        mRecords[slot].selected = false;
    mSelected.clear();
    mSelectedCount = 0;
    mOrder.clear();
    for (const std::uint32_t slot : order)
        mOrder.push_back(slot);
    mFocus = mOrder.empty() ? -1 : 0;
    ++mGeneration;
    ++mLineChanges;
    notify();
}

} // namespace lendlist
