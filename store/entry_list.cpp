#include "store/entry_list.h"

#include "store/code_page.h"
#include "store/store_error.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lendlist {
namespace {

bool beginsWithIgnoringCase(std::string_view line, std::string_view prefix)
{
    if (line.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (cp1252::foldCase(static_cast<unsigned char>(line[i])) !=
            cp1252::foldCase(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Sort keys hold no zero byte but their terminator, so C string order is key order.
int compareKeys(const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()); }

} // namespace

EntryList::EntryList(Collation collation)
    : mCollation(std::move(collation))
{
}

EntryList::Record EntryList::makeRecord(std::string_view line) const
{
    Record record;
    record.keyAndLine = mCollation.sortKey(line);
    record.keyLength = static_cast<std::uint32_t>(record.keyAndLine.size());
    record.keyAndLine.append(line);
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

void EntryList::notify() const
{
    if (mChangeNotice)
        mChangeNotice();
}

std::string EntryList::lineAt(int position) const { return std::string(recordAt(position).line()); }

bool EntryList::isSelected(int position) const { return recordAt(position).selected; }

int EntryList::addLine(std::string_view line)
{
    int position = 0;
    try {
        Record record = makeRecord(line);
        const auto place = std::upper_bound(
            mOrder.begin(), mOrder.end(), record.keyAndLine,
            [this](const std::string& key, std::uint32_t slot) {
                return key < mRecords[slot].keyAndLine;
            });
        position = static_cast<int>(place - mOrder.begin());
        mOrder.reserve(mOrder.size() + 1);
        mFree.reserve(mFree.size() + 1); // so that a later delete cannot fail
        const std::uint32_t slot = store(std::move(record));
        mOrder.insert(mOrder.begin() + position, slot);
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

void EntryList::deleteLine(int position)
{
    if (position < 0 || position >= count())
        return;
    const std::uint32_t slot = mOrder[position];
    mRecords[slot] = Record{};
    mFree.push_back(slot);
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
            mRecords[slot] = Record{};
            mFree.push_back(slot);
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
    for (const std::uint32_t slot : mOrder)
        mRecords[slot].selected = false;
    mRecords[mOrder[position]].selected = true;
    mFocus = position;
    notify();
}

std::optional<int> EntryList::findByPrefix(std::string_view text) const
{
    // Only lines whose sort keys lie within the prefix bounds can begin with the text, so the
    // search touches a short run of lines instead of the whole list.
    const Collation::PrefixBounds bounds = mCollation.prefixBounds(text);
    if (!bounds.bounded) {
        for (std::size_t position = 0; position < mOrder.size(); ++position)
            if (beginsWithIgnoringCase(mRecords[mOrder[position]].line(), text))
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
        if (beginsWithIgnoringCase(record.line(), text))
            return static_cast<int>(it - mOrder.begin());
    }
    return std::nullopt;
}

void EntryList::replaceAllLines(const std::vector<std::string>& lines)
{
    mRecords.clear();
    mFree.clear();
    mOrder.clear();
    bool outOfMemory = false;
    try {
        mRecords.reserve(lines.size());
        mOrder.reserve(lines.size());
        for (const std::string& line : lines) {
            mRecords.push_back(makeRecord(line));
            mOrder.push_back(static_cast<std::uint32_t>(mRecords.size() - 1));
        }
    } catch (const std::bad_alloc&) {
        outOfMemory = true; // keep the lines stored so far
    }
    // Records compare by key and then bytes, so equal records are identical lines and this
    // gives exactly the order that adding the lines one by one would.
    std::sort(mOrder.begin(), mOrder.end(), [this](std::uint32_t a, std::uint32_t b) {
        return mRecords[a].keyAndLine < mRecords[b].keyAndLine;
    });
    mFocus = mOrder.empty() ? -1 : 0;
    notify();
    if (outOfMemory)
        throw insertError();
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
