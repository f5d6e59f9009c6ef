#pragma once

#include "store/collation.h"
#include "store/text_arena.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lendlist {

// The program's one list of lines: always in collation order, duplicates allowed, with a
// selected flag per line and one focus entry.
//
// Focus: -1 while the list is empty; otherwise it always names a line. It stays with its line
// when others are added or deleted; when its own line goes, the line that takes its place gets
// it (else the new last line); a fresh list starts with the first line.
//
// Order among lines that the collation calls equal ("apple", "Apple") is by their bytes, so it
// never depends on the order in which they arrived.
//
// Positions are ints, as the user sees them in messages. count, lineAt and isSelected are O(1).
// Adding and deleting a line move the positions behind it (4 bytes a line: some 2 MB at a
// million lines, well under a millisecond); putting many lines back or taking them out is one
// pass. deleteSelectedLines and selectedPositions cost a binary search per selected line while
// few are selected, else one pass; selectOnly costs in proportion to the lines selected since
// the last one.
//
// For an undo history (entry_history.h), lines can be copied or taken out as a LineSet and put
// back later: a set holds its lines' places in the list's own memory, so it costs some 20 bytes
// a line whatever their length, and it belongs to the list it came from until that list's next
// replaceAllLines or adoptText (which change generation()).
//
// Lines order by the collation, compared by ICU as they come (see Collation::compare); a list
// keeps no sort key per line, so that a million lines fit in memory beside their text. The bytes
// live in one TextArena: a loaded file's text stays where it was read, and a deleted or replaced
// line's bytes stay there until the next replaceAllLines or adoptText (an edit leaves some
// hundred bytes behind).
class EntryList {
    // A line in the arena.
    struct Record {
        const char* text = nullptr;
        std::uint32_t length = 0;
        bool selected = false;
        std::string_view line() const { return {text, length}; }
    };

public:
    // Lines with their selected flags and their positions, ascending: where each stands while
    // all of the set is in the list.
    class LineSet {
    public:
        std::size_t size() const { return mRecords.size(); }
        bool empty() const { return mRecords.empty(); }
        std::span<const std::uint32_t> positions() const { return mPositions; }

    private:
        friend class EntryList;
        std::vector<Record> mRecords;
        std::vector<std::uint32_t> mPositions;
    };

    explicit EntryList(Collation collation = Collation::forEnvironment());

    // The longest line the list stores (4 GiB less a byte): adding a longer one fails as when
    // memory runs out (insertError), and replacing all lines keeps those before it.
    static constexpr std::size_t kLongestLine = UINT32_MAX;

    int count() const { return static_cast<int>(mOrder.size()); }
    std::string lineAt(int position) const; // throws listIndexError
    // The line itself, without a copy; it stays valid until the list next changes.
    std::string_view lineViewAt(int position) const; // throws listIndexError
    // What tells this entry from every other: it stays with its line while the line is in the
    // list (a line that undo or redo brings back has it again), and no other line that comes in
    // gets it, until the next replaceAllLines or adoptText (generation()).
    std::size_t entryIdAt(int position) const; // throws listIndexError
    // Where the focus goes when a line comes in: it stays with the entry that has it, or goes to
    // the new line (what the editor's commands want: the entry just made is the one heard and
    // edited next).
    enum class Focus { StaysPut, ToNewLine };
    int addLine(std::string_view line, Focus focus = Focus::StaysPut); // throws insertError
    // Ends as deleteLine(position) and then addLine(line) would, focus and flags included, with
    // one change notice. When the add fails, nothing has changed. Returns the new line's position.
    int replaceLine(int position, std::string_view line,
                    Focus focus = Focus::StaysPut); // throws insertError
    void deleteLine(int position);                  // out of range: does nothing
    void deleteSelectedLines();
    // The same, handing the lines over as they were, selected, at their positions before.
    LineSet takeSelectedLines();
    // The positions of the selected lines, ascending.
    std::vector<int> selectedPositions() const;
    int focusIndex() const { return mFocus; }
    bool isSelected(int position) const; // throws listIndexError
    void toggleSelection(int position);  // throws listIndexError
    void moveFocus(int position);        // throws listIndexError
    void selectOnly(int position);       // throws listIndexError
    std::optional<int> findByPrefix(std::string_view text) const;
    // Copies the lines, so they may be views into a buffer that the caller drops afterwards
    // (the load's read buffer); the other two forms take lines held as strings or written out.
    void replaceAllLines(std::span<const std::string_view> lines); // throws insertError
    void replaceAllLines(const std::vector<std::string>& lines);   // throws insertError
    void replaceAllLines(std::initializer_list<std::string_view> lines);
    // The same for a file's text split into lines (views into it): the list keeps the text
    // itself, copying nothing, and frees the views before it sorts.
    void adoptText(std::string&& text, std::vector<std::string_view>&& lines); // throws insertError
    // Takes the lines at `removed` (ascending positions) out and copies of `added` in, each
    // where it sorts: the list ends as adoptText of the lines kept and added would leave it (a
    // new generation, no line selected, the focus on the first line), but only the added lines
    // are sorted, and the adopted text stays. When memory runs out (insertError), nothing has
    // changed.
    void takeInChanges(std::span<const std::uint32_t> removed,
                       std::span<const std::string_view> added); // throws insertError
    // The text the last adoptText kept (the lines not deleted since are views into it).
    std::string_view adoptedText() const { return mArena.adopted(); }
    std::vector<std::string> allLines() const;
    // Every line in list order, without copying it; or those at positions from `from` up to
    // (not including) `to`.
    void forEachLine(const std::function<void(std::string_view)>& visit) const;
    void forEachLine(std::size_t from, std::size_t to,
                     const std::function<void(std::string_view)>& visit) const;
    // Every line in list order with where it was read from: its offset in adoptedText(), or
    // nothing for a line that came in since. Lines read together and still in their order
    // follow each other there.
    void forEachLineWithOffset(
        const std::function<void(std::string_view, std::optional<std::size_t>)>& visit) const;
    // The bytes of the lines at positions from `from` up to `to`, line ends not counted.
    std::uint64_t lineBytes(std::size_t from, std::size_t to) const;

    // Copies of the lines at these positions (ascending) as they are now, flags included.
    LineSet copyLines(std::span<const int> positions) const; // throws listIndexError
    // Takes the lines at `take` (ascending positions) out, puts copies of `put` in at its
    // positions (counted in the list as it ends) and gives the focus to `focus`, with one change
    // notice. `put` comes from this list at this generation, and the positions fit the list:
    // what an undo history that follows every change of lines knows. When memory runs out
    // (insertError), nothing has changed.
    void exchangeLines(std::span<const std::uint32_t> take, const LineSet& put, int focus);
    // Changes with every replaceAllLines and adoptText: line sets from before are void then.
    std::uint64_t generation() const { return mGeneration; }

    // Called once after every operation that changed lines, flags or the focus.
    void setChangeNotice(std::function<void()> notice) { mChangeNotice = std::move(notice); }
    // Changes with every operation that changes lines (adds, replaces, deletes, puts back or
    // replaces all), and with no other: one that saw it unchanged since knows the lines are as
    // they were, only flags or the focus may differ.
    std::uint64_t lineChanges() const { return mLineChanges; }

private:
    Record makeRecord(std::string_view line); // keeps its bytes in the arena
    // Lines the collation calls equal order by their bytes: equal lines are identical.
    static int orderOf(const Collation& collation, std::string_view a, std::string_view b);
    int compare(const Record& a, const Record& b) const;
    void sortOrder();
    int sortedPlace(const Record& record) const;
    std::uint32_t store(Record record);
    const Record& recordAt(int position) const;
    Record& recordAt(int position);
    void checkPosition(int position) const;
    void notify() const;
    bool startsIgnorable(std::string_view line) const;
    void forget(std::uint32_t slot);
    void noteSelected(std::uint32_t slot);
    int positionOfSlot(std::uint32_t slot) const;
    // Takes the lines at these positions (ascending) out, into `taken` unless it is null, and
    // leaves the focus where deleteSelectedLines does.
    void removeLines(std::span<const std::uint32_t> positions, LineSet* taken);
    std::vector<std::uint32_t> selectedPlaces() const;
    template <typename Visit>
    void forEachRecord(std::size_t from, std::size_t to, const Visit& visit) const;
    void clearAll();
    void reserveRecords(std::size_t room);
    template <typename Lines> void replaceAll(const Lines& lines);
    void finishReplace(bool outOfMemory);

    Collation mCollation;
    TextArena mArena;
    std::vector<Record> mRecords; // slots; freed ones are reused
    std::vector<std::uint32_t> mFree;
    std::vector<std::uint32_t> mOrder; // slot of the line at each position
    // Every slot whose line is selected, and maybe some more (once selected, since freed or
    // cleared): selectOnly visits only these. Tidied when it outgrows the selection.
    std::vector<std::uint32_t> mSelected;
    std::size_t mSelectedCount = 0;
    std::uint64_t mGeneration = 0;
    std::uint64_t mLineChanges = 0;
    std::size_t mIgnorableStarts = 0; // lines whose first character the collation ignores
    int mFocus = -1;
    std::function<void()> mChangeNotice;
};

} // namespace lendlist
