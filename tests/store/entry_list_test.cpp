/*
 * Tests EntryList, a list of text lines kept in collation order with a selection flag per line, a
 * focus position, a change notice, a line-change counter and entry ids. Most tests call its public
 * operations and then check the lines, flags and focus; several compare it with a second list or a
 * plain vector doing the same work. The fixture counts change notices so tests can check how many
 * each step sends. Death tests run in a child process under an address-space limit, with
 * RepeatedBytes supplying a 2^32-byte view, to check that an insertion that fails leaves the list
 * as it was. Prefix search, taking in changes, ids across EntryHistory undo and offsets into
 * adopted text are covered as well.
 */
#include "store/entry_history.h"
#include "store/entry_line.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include "store_error_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

using namespace lendlist;
using lendlist::testing::messageOf;

namespace {

// Fixture holding one list whose change notice increments a counter, so a test can check how many
// notices each step sends.
class EntryListTest : public ::testing::Test {
protected:
    EntryListTest()
    {
        // Runs on every notice for the fixture's whole lifetime; add() and some tests set the
        // counter back to zero.
        list.setChangeNotice([this] { ++notices; });
    }

    // Fills the list, then clears the counter so that the notices from filling are not counted
    // against the step under test.
    void add(std::initializer_list<const char*> lines)
    {
        for (const char* line : lines)
            list.addLine(line);
        notices = 0;
    }
    // Returns one flag per position in the list's current order, so that a test can compare it
    // with a vector literal.
    std::vector<bool> flags() const
    {
        std::vector<bool> result;
        for (int i = 0; i < list.count(); ++i)
            result.push_back(list.isSelected(i));
        return result;
    }

    // Every fixture list uses the en_US collation.
    EntryList list{Collation("en_US")};
    int notices = 0;
};

using Lines = std::vector<std::string>;

// The address space in use, from the kernel's account of this process.
rlim_t virtualBytes()
{
    // The status file lists "Field: value" pairs, and VmSize is given in kilobytes; if the field
    // is missing the result is 0, so a limit built on it is only the added margin.
    std::ifstream status("/proc/self/status");
    std::string field;
    rlim_t kilobytes = 0;
    // Reads whitespace-separated tokens, so the token after "VmSize:" is the number itself.
    while (status >> field)
        if (field == "VmSize:" && status >> kilobytes)
            break;
    return kilobytes * 1024;
}

} // namespace

TEST_F(EntryListTest, ANewListIsEmptyAndHasNoFocus)
{
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.focusIndex(), -1);
    // An index on an empty list throws a StoreError that names the index, while deleteLine on a
    // missing position does nothing and sends no notice.
    EXPECT_EQ(messageOf([&] { list.lineAt(0); }), "List index out of bounds (0)");
    list.deleteLine(0);
    EXPECT_EQ(notices, 0);
}

TEST_F(EntryListTest, IndexErrorsNameTheAskedPosition)
{
    add({"a", "b"});
    // The message shows the position exactly as it was asked for, negative values included.
    EXPECT_EQ(messageOf([&] { list.lineAt(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(messageOf([&] { list.isSelected(2); }), "List index out of bounds (2)");
    EXPECT_EQ(messageOf([&] { list.toggleSelection(7); }), "List index out of bounds (7)");
    EXPECT_EQ(notices, 0);
}

TEST_F(EntryListTest, AddingKeepsCollationOrderWithCaseTiesByBytes)
{
    // Both insertion orders must give the same result. "Apple" comes before "apple" because, where
    // the collation ties, bytes decide, and 'A' (0x41) is less than 'a' (0x61).
    for (const auto& order : {Lines{"Pen", "apple", "Apple"}, Lines{"Apple", "Pen", "apple"}}) {
        EntryList fresh{Collation("en_US")};
        for (const auto& line : order)
            fresh.addLine(line);
        EXPECT_EQ(fresh.allLines(), (Lines{"Apple", "apple", "Pen"}));
    }
}

TEST_F(EntryListTest, AddReturnsThePlaceAndNotifiesOnce)
{
    add({"b", "d"});
    // addLine returns the position the line landed at: "c" goes between "b" and "d", at 1.
    EXPECT_EQ(list.addLine("c"), 1);
    EXPECT_EQ(list.addLine("b"), 1); // duplicates are kept, after their equals
    EXPECT_EQ(list.count(), 4);
    // The two adds give two notices, since the counter was cleared after the fixture filled the
    // list.
    EXPECT_EQ(notices, 2);
}

TEST_F(EntryListTest, EntryLinesSortByObjectFieldFirst)
{
    // The objects "Bookcase" and "Book" are paired with names that sort the opposite way ("Al"
    // before "Zed").
    add({buildEntryLine("Bookcase", "Al").c_str(), buildEntryLine("Book", "Zed").c_str()});
    // The first line begins "Book " and not "Bookc", so the object field decides the order before
    // the name does.
    EXPECT_EQ(list.lineAt(0).substr(0, 5), "Book ");
}

TEST_F(EntryListTest, FlagsAndFocusTravelWithTheirLines)
{
    add({"b", "c", "d"});
    // Toggling also moves the focus to that position, as focusIndex shows in
    // ToggleMoveAndSelectOnly.
    list.toggleSelection(2); // d
    list.moveFocus(1);       // c
    // "a" goes in at 0, which shifts the selected "d" to 3 and the focused "c" to 2.
    list.addLine("a");
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(list.focusIndex(), 2);
    // Deleting a line before the focus moves the focus index down by one, so it stays on "c".
    list.deleteLine(0);
    EXPECT_EQ(list.focusIndex(), 1);
    EXPECT_EQ(list.lineAt(list.focusIndex()), "c");
}

TEST_F(EntryListTest, DeletingTheFocusLineHandsTheFocusOn)
{
    add({"a", "b", "c"});
    list.moveFocus(1);
    // The focused line goes, and the focus passes to the line that now holds its position, "c".
    list.deleteLine(1);
    EXPECT_EQ(list.lineAt(list.focusIndex()), "c");
    // "c" was the last line, so the focus falls back to the line before it, "a".
    list.deleteLine(1);
    EXPECT_EQ(list.lineAt(list.focusIndex()), "a");
    list.deleteLine(0);
    // An empty list has no focus.
    EXPECT_EQ(list.focusIndex(), -1);
}

TEST_F(EntryListTest, DeleteSelectedLinesRemovesExactlyTheSelected)
{
    add({"0", "1", "2", "3", "4"});
    list.toggleSelection(1);
    list.toggleSelection(3);
    list.moveFocus(2);
    // The toggles and the focus move each sent a notice, so the counter is cleared to count only
    // the deletion.
    notices = 0;
    list.deleteSelectedLines();
    EXPECT_EQ(list.allLines(), (Lines{"0", "2", "4"}));
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    // The focus was on "2" at position 2; after "1" goes it follows "2" to position 1.
    EXPECT_EQ(list.lineAt(list.focusIndex()), "2");
    // Removing two lines sends a single notice.
    EXPECT_EQ(notices, 1);

    list.deleteSelectedLines(); // nothing selected: nothing happens, no notice
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(notices, 1);
}

TEST_F(EntryListTest, ASelectedFocusLineGoesAndTheFocusMovesToTheNextKeptLine)
{
    add({"0", "1", "2", "3"});
    list.toggleSelection(3);
    // After this, lines "1" and "3" are selected and the focus is on "1", which will be deleted.
    list.toggleSelection(1); // focus on 1, selected
    list.deleteSelectedLines();
    EXPECT_EQ(list.lineAt(list.focusIndex()), "2");
    // Selects and focuses "2", which is now the last line of "0", "2".
    list.selectOnly(1);
    list.deleteSelectedLines(); // the last line: the focus falls back to the one before
    EXPECT_EQ(list.lineAt(list.focusIndex()), "0");
}

TEST_F(EntryListTest, ToggleMoveAndSelectOnly)
{
    add({"a", "b", "c"});
    list.toggleSelection(0);
    list.toggleSelection(2);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(list.focusIndex(), 2);
    list.toggleSelection(2);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false}));
    list.moveFocus(1);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false}));
    list.selectOnly(1);
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(list.focusIndex(), 1);
    // Five flag or focus changes were made: three toggles, one focus move and one selectOnly, and
    // each sends one notice.
    EXPECT_EQ(notices, 5);
}

// Every operation that changes lines moves lineChanges() on, one that changes only flags or the
// focus leaves it, and so does one that changes nothing.
TEST_F(EntryListTest, LineChangesMoveOnlyWithTheLines)
{
    // Each operation carries a name, which is printed when its check fails.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"toggle", [this] { list.toggleSelection(1); }},
        {"move focus", [this] { list.moveFocus(2); }},
        {"select only", [this] { list.selectOnly(0); }},
        {"delete nothing selected",
         [this] {
             // Clears the one selected line, so deleteSelectedLines finds nothing to remove and
             // the lines stay the same.
             list.toggleSelection(1);
             list.deleteSelectedLines();
         }},
        {"delete outside", [this] { list.deleteLine(7); }},
        {"add", [this] { list.addLine("d"); }},
        {"replace", [this] { list.replaceLine(0, "e"); }},
        {"delete", [this] { list.deleteLine(1); }},
        {"delete selected", [this] { list.deleteSelectedLines(); }},
        {"take selected", [this] { (void)list.takeSelectedLines(); }},
        {"put back", [this] { list.exchangeLines({}, list.copyLines(std::vector<int>{0}), 0); }},
        {"replace all",
         [this] {
             list.replaceAllLines({"x", "y"});
         }},
    };
    for (const auto& [name, operation] : operations) {
        // Each operation starts from the same state: lines a, b, c, with b selected and focused.
        list.replaceAllLines({"a", "b", "c"});
        list.selectOnly(1);
        const std::uint64_t before = list.lineChanges();
        const Lines linesBefore = list.allLines();
        operation();
        // The counter must have moved exactly when the line contents differ afterwards, whatever
        // the operation did to flags or focus.
        EXPECT_EQ(list.lineChanges() != before, list.allLines() != linesBefore) << name;
    }
}

// Every way a replacement can land, against deleting the line and then adding the new one on a
// second list: lines, flags and focus come out the same, with one change notice.
TEST(EntryListReplace, EndsAsDeleteThenAddWithOneNotice)
{
    // Three lines with objects b, d and f, so a new object can fall before, on, between or after
    // them.
    const Lines all{buildEntryLine("b", ""), buildEntryLine("d", ""), buildEntryLine("f", "")};
    // Takes a snapshot of each line with its flag, plus the focus, so that two lists compare with
    // a single ==.
    const auto stateOf = [](const EntryList& entries) {
        std::vector<std::pair<std::string, bool>> lines;
        for (int position = 0; position < entries.count(); ++position)
            lines.emplace_back(entries.lineAt(position), entries.isSelected(position));
        return std::pair(lines, entries.focusIndex());
    };
    // Goes through every size from 1 to 3, every replaced position, every focus, four selection
    // masks and seven objects. For example, mask 0b101 on three lines selects positions 0 and 2,
    // and on one line only bit 0 applies.
    for (std::size_t size = 1; size <= all.size(); ++size) {
        const Lines lines(all.begin(), all.begin() + std::ptrdiff_t(size));
        for (int position = 0; position < int(size); ++position) {
            for (int focus = 0; focus < int(size); ++focus) {
                for (const int selection : {0b000, 0b111, 0b101, 0b010}) {
                    for (const char* object : {"a", "b", "c", "d", "e", "f", "g"}) {
                        EntryList actual{Collation("en_US")};
                        EntryList expected{Collation("en_US")};
                        // Both lists get the same lines, selection and focus before the
                        // replacement.
                        for (EntryList* entries : {&actual, &expected}) {
                            entries->replaceAllLines(lines);
                            for (int at = 0; at < int(size); ++at)
                                if (selection & (1 << at))
                                    entries->toggleSelection(at);
                            entries->moveFocus(focus);
                        }
                        int notices = 0;
                        // The notice is set after setup, so only the replacement is counted.
                        actual.setChangeNotice([&notices] { ++notices; });
                        const int placed = actual.replaceLine(position, buildEntryLine(object, ""));
                        // The reference deletes the line and then adds the new one, which is the
                        // outcome replaceLine must match.
                        expected.deleteLine(position);
                        const int added = expected.addLine(buildEntryLine(object, ""));

                        SCOPED_TRACE(::testing::Message()
                                     << size << " lines, replacing " << position << ", focus "
                                     << focus << ", selection " << selection << ", new " << object);
                        EXPECT_EQ(stateOf(actual), stateOf(expected));
                        // The position replaceLine returns must be the position where the
                        // reference's addLine put the line.
                        EXPECT_EQ(placed, added);
                        EXPECT_EQ(notices, 1);
                    }
                }
            }
        }
    }
}

// Outside the list there is nothing to delete: the line is added, as on an empty list.
TEST_F(EntryListTest, ReplacingOutsideTheListAdds)
{
    // On an empty list, -1 is outside, so "m" is added at 0 and becomes the focus.
    EXPECT_EQ(list.replaceLine(-1, "m"), 0);
    EXPECT_EQ(list.focusIndex(), 0);
    // 5 is outside a one-line list, so "m" stays and "a" is added before it at 0.
    EXPECT_EQ(list.replaceLine(5, "a"), 0);
    EXPECT_EQ(list.allLines(), (Lines{"a", "m"}));
    EXPECT_EQ(notices, 2);
}

// The new line is stored before the old one goes: when memory runs out, the list is as it was.
TEST(EntryListReplaceDeathTest, WithoutMemoryTheOldLineStays)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the test is reported as skipped instead of being run.
    GTEST_SKIP() << "NOT RUN under AddressSanitizer, which cannot run under an address-space "
                    "limit";
#endif
    // Runs in a child process, since the limit applies to the whole process. The 64 MiB line
    // exists before the limit is set, and only 32 MiB of room is left above current use, so
    // storing it must fail. Exit code 2 means the limit could not be set. The child exits 0 only
    // if the error is "Unable to insert a line" and "m" is still at 1, selected and focused.
    EXPECT_EXIT(
        {
            EntryList list{Collation("en_US")};
            for (const char* line : {"a", "m", "z"})
                list.addLine(line);
            list.toggleSelection(1);
            const std::string huge(std::size_t{64} << 20, 'q');
            rlimit space{};
            ::getrlimit(RLIMIT_AS, &space);
            // Less room than the line's one copy in the list needs.
            space.rlim_cur = virtualBytes() + (std::size_t{32} << 20);
            if (::setrlimit(RLIMIT_AS, &space) != 0)
                std::_Exit(2);
            std::string message;
            try {
                // Replaces the selected, focused "m" with the line that cannot fit.
                list.replaceLine(1, huge);
            } catch (const StoreError& error) {
                // Keeps the message; any other exception type would end the child with a code
                // other than 0.
                message = error.what();
            }
            const bool kept = message == "Unable to insert a line" && list.count() == 3 &&
                              list.lineViewAt(1) == "m" && list.isSelected(1) &&
                              list.focusIndex() == 1;
            std::_Exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Bytes of 'x', as many as asked for, on a couple of megabytes of memory: one piece of shared
// memory mapped again and again, side by side.
class RepeatedBytes {
public:
    // Rounds the size up to whole 2 MiB pieces: 5 MiB reserves 6 MiB (3 pieces), and 2^32 bytes is
    // exactly 2048 pieces.
    explicit RepeatedBytes(std::size_t size)
        : mSize((size + kPiece - 1) / kPiece * kPiece)
    {
        // One in-memory file holds a single piece of 'x', written once.
        const int piece = ::memfd_create("lendlist-test-bytes", MFD_CLOEXEC);
        const std::string bytes(kPiece, 'x');
        // If this fails, mAt stays null and the view stays empty, and callers treat an empty view
        // as failure.
        if (piece < 0 || ::write(piece, bytes.data(), bytes.size()) != kPiece)
            return;
        // Reserves the whole range with no access and no swap reserve, so that pieces can then be
        // mapped at fixed offsets inside it.
        void* at =
            ::mmap(nullptr, mSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED)
            return;
        mAt = static_cast<char*>(at);
        // Each piece maps the same file read-only and shared, so the range reads as 'x' throughout
        // while using one piece of memory. If any mapping fails, the whole range is released and
        // the view ends up empty. The file can be closed afterwards because the mappings stay in
        // place.
        for (std::size_t offset = 0; offset < mSize; offset += kPiece)
            if (::mmap(mAt + offset, kPiece, PROT_READ, MAP_SHARED | MAP_FIXED, piece, 0) ==
                MAP_FAILED) {
                ::munmap(mAt, mSize);
                mAt = nullptr;
                break;
            }
        ::close(piece);
        // The view has the length asked for, not the rounded mSize.
        mView = std::string_view(mAt == nullptr ? "" : mAt, mAt == nullptr ? 0 : size);
    }
    ~RepeatedBytes()
    {
        if (mAt != nullptr)
            ::munmap(mAt, mSize);
    }
    // Copying is deleted because the destructor unmaps the range, and two copies would unmap it
    // twice.
    RepeatedBytes(const RepeatedBytes&) = delete;
    RepeatedBytes& operator=(const RepeatedBytes&) = delete;

    std::string_view view() const { return mView; }

private:
    // 2 MiB per piece.
    static constexpr std::size_t kPiece = std::size_t{2} << 20;
    std::size_t mSize;
    char* mAt = nullptr;
    std::string_view mView;
};

// Whether a line of 4 GiB and a byte is refused when added and when replacing all lines, where
// the line before it stays.
bool longLineRefused()
{
    // 2^32 bytes, one more than the largest value a uint32 can hold.
    const RepeatedBytes huge(std::size_t{UINT32_MAX} + 1);
    // If the view could not be built, the function returns false and the test fails.
    if (huge.view().empty())
        return false;
#if !defined(__SANITIZE_ADDRESS__)
    // Should the line be copied after all, that fails at once instead of taking 4 GiB.
    rlimit space{};
    ::getrlimit(RLIMIT_AS, &space);
    // Leaves 256 MiB of room, far below 4 GiB, so any copy of the view fails at once.
    space.rlim_cur = virtualBytes() + (std::size_t{256} << 20);
    if (::setrlimit(RLIMIT_AS, &space) != 0)
        return false;
#endif
    EntryList list{Collation("en_US")};
    std::string replaceMessage;
    try {
        // "b" comes before the huge line and "a" after it. The expected result keeps only "b", so
        // the lines stored before the failure stay and the rest are not added.
        const std::string_view lines[] = {"b", huge.view(), "a"};
        list.replaceAllLines(lines);
    } catch (const StoreError& error) {
        replaceMessage = error.what();
    }
    std::string addMessage;
    try {
        list.addLine(huge.view());
    } catch (const StoreError& error) {
        addMessage = error.what();
    }
    return replaceMessage == "Unable to insert a line" && addMessage == "Unable to insert a line" &&
           list.allLines() == Lines{"b"};
}

// A line of 4 GiB or more does not fit a line's record: it is refused as a line that memory
// cannot hold, never stored cut to its length modulo 4 GiB.
TEST(EntryListLongestLineDeathTest, ALineOf4GiBOrMoreIsRefusedNotCut)
{
    // Runs in a child process because the address-space limit set inside applies to the whole
    // process.
    EXPECT_EXIT(std::_Exit(longLineRefused() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(EntryListTest, ReplaceAllLinesSortsAndNotifiesOnce)
{
    add({"old"});
    list.toggleSelection(0);
    notices = 0;
    // The empty line sorts first, the old line and its selection are gone, and the focus goes to
    // position 0.
    list.replaceAllLines({"x", "", "a"});
    EXPECT_EQ(list.allLines(), (Lines{"", "a", "x"}));
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(list.focusIndex(), 0);
    EXPECT_EQ(notices, 1);
    list.replaceAllLines({});
    EXPECT_EQ(list.count(), 0);
    // Replacing with no lines leaves no focus.
    EXPECT_EQ(list.focusIndex(), -1);
}

// Both ways of filling a list give the collation's order, ties by bytes, also where letters join
// (the middle dot joins with l; Czech joins c and h).
TEST(EntryListOrder, ReplaceAllAndAddingOneByOneGiveTheCollationOrder)
{
    // Each case gives a locale and the bytes its random lines are drawn from.
    const struct {
        const char* locale;
        std::string alphabet;
    } cases[] = {
        {"en_US", "aAbB \xe4\xc4\xe9zZ19-"},
        {"en_US", "aAlL \xb7\xe4zZ1-"},
        {"cs_CZ", "cChHi \xe8\xc8zZ1"},
    };
    for (const auto& [locale, alphabet] : cases) {
        SCOPED_TRACE(alphabet);
        // A fixed seed gives the same lines on every run, so a failure can be reproduced.
        std::mt19937 random(7);
        Lines lines;
        for (int i = 0; i < 1500; ++i) {
            std::string line;
            // n is 0 to 5 and the loop runs n+1 times, so each line has 1 to 6 bytes.
            for (int n = random() % 6; n >= 0; --n)
                line += alphabet[random() % alphabet.size()];
            lines.push_back(line);
        }
        const Collation collation(locale);
        Lines expected = lines;
        // The reference order compares sort keys, and compares bytes only when the keys are equal;
        // the list must produce the same order.
        std::sort(expected.begin(), expected.end(),
                  [&](const std::string& a, const std::string& b) {
                      const std::string keyA = collation.sortKey(a);
                      const std::string keyB = collation.sortKey(b);
                      return keyA != keyB ? keyA < keyB : a < b;
                  });
        EntryList oneByOne{Collation(locale)};
        for (const auto& line : lines)
            oneByOne.addLine(line);
        EntryList all{Collation(locale)};
        all.replaceAllLines(lines);
        EXPECT_EQ(all.allLines(), expected);
        EXPECT_EQ(oneByOne.allLines(), expected);
    }
}

// A long list is sorted in two halves at once and merged.
TEST(EntryListOrder, ALongListSortsInTheCollationOrder)
{
    // Builds 120,000 lines of 1 to 8 bytes for each alphabet.
    for (const std::string alphabet : {"aAbB \xe4\xc4\xe9zZ19-", "aAlL \xb7\xe4zZ1-"}) {
        std::mt19937 random(9);
        Lines lines;
        for (int i = 0; i < 120'000; ++i) {
            std::string line;
            for (int n = random() % 8; n >= 0; --n)
                line += alphabet[random() % alphabet.size()];
            lines.push_back(line);
        }
        const Collation collation("en_US");
        std::vector<std::pair<std::string, std::string>> keyed;
        for (const std::string& line : lines)
            keyed.emplace_back(collation.sortKey(line), line);
        // Sorting the pairs compares the key first and the line second, which gives the same byte
        // tie-break as the list.
        std::sort(keyed.begin(), keyed.end());
        Lines expected;
        for (const auto& pair : keyed)
            expected.push_back(pair.second);
        EntryList list{Collation("en_US")};
        list.replaceAllLines(lines);
        EXPECT_EQ(list.allLines(), expected) << alphabet;
    }
}

// Lines that come nearly in order (the list's own order with a few lines after it, as a merge
// hands them over; or in order already) end in the same order as lines in any order.
TEST(EntryListOrder, LinesNearlyInOrderSortAsAnyOthers)
{
    std::mt19937 random(11);
    Lines lines;
    for (int i = 0; i < 60'000; ++i) {
        std::string line;
        for (int n = random() % 6; n >= 0; --n)
            line += "aAbB \xe4z1"[random() % 9];
        lines.push_back(line);
    }
    EntryList shuffled{Collation("en_US")};
    shuffled.replaceAllLines(lines);
    // The order produced from the shuffled input serves as the expected order for the other two
    // inputs.
    const Lines expected = shuffled.allLines();

    // Copies the sorted lines in two parts, the last 500 appended after the rest.
    Lines nearly(expected.begin(), expected.end() - 500);
    nearly.insert(nearly.end(), expected.end() - 500, expected.end());
    // Shuffles the last 700 lines, so a long sorted run is followed by lines out of order.
    std::shuffle(nearly.end() - 700, nearly.end(), random);
    EntryList fromNearly{Collation("en_US")};
    fromNearly.replaceAllLines(nearly);
    EXPECT_EQ(fromNearly.allLines(), expected);

    EntryList fromSorted{Collation("en_US")};
    fromSorted.replaceAllLines(expected);
    EXPECT_EQ(fromSorted.allLines(), expected);
}

TEST_F(EntryListTest, FindByPrefixIgnoresCaseAcrossTheCodePage)
{
    // The line is split into "\x8a" and "al" because a hex escape takes every hex digit that
    // follows it, and 'a' is a hex digit.
    add({"Bohrer", "bowl", "B\xc4R", "\xe4rmel", "\xc4rger", "Zange",
         "\x8a"
         "al"});
    // Returns the line at the position found, or "none" when nothing matches.
    const auto find = [&](const char* prefix) {
        const auto found = list.findByPrefix(prefix);
        return found ? list.lineAt(*found) : std::string("none");
    };
    EXPECT_EQ(find("bo"), "Bohrer");
    EXPECT_EQ(find("BOW"), "bowl");
    EXPECT_EQ(find("b\xe4"), "B\xc4R");   // bä finds BÄR
    EXPECT_EQ(find("\xc4r"), "\xc4rger"); // Är finds Ärger before ärmel (bytes tie-break)
    EXPECT_EQ(find("\x9a"), "\x8a"
                            "al"); // š finds Šal
    EXPECT_EQ(find("q"), "none");
    // A prefix longer than "Zange" cannot match it.
    EXPECT_EQ(find("zangen"), "none");
    // The empty prefix matches every line, so the first line is returned.
    EXPECT_EQ(find(""), list.lineAt(0));
}

TEST(EntryListOrder, FindByPrefixAgreesWithAPlainScan)
{
    EntryList table{Collation("en_US")};
    std::mt19937 random(11);
    // Mixes letters, bytes above 0x7F, punctuation and control bytes.
    const std::string alphabet = "aAbB \xe4\xc4\xe9\xc9-.\r\x1b";
    Lines lines;
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        for (int n = random() % 5; n >= 0; --n)
            line += alphabet[random() % alphabet.size()];
        lines.push_back(line);
    }
    table.replaceAllLines(lines);
    // Lowers the case of bytes the way the scan expects: A–Z and 0xC0–0xDE except 0xD7 get 32
    // added, so 'B' (0x42) becomes 0x62 and 0xC4 becomes 0xE4.
    const auto folded = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return static_cast<char>((byte >= 'A' && byte <= 'Z') ||
                                             (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)
                                         ? byte + 32
                                         : byte);
        });
        return text;
    };
    for (int i = 0; i < 400; ++i) {
        std::string prefix;
        for (int n = random() % 3; n >= 0; --n)
            prefix += alphabet[random() % alphabet.size()];
        std::optional<int> expected;
        // The expected result is the first position whose line, cut to the prefix length and
        // folded, equals the folded prefix. A line shorter than the prefix never matches, and the
        // result is nullopt when no line does.
        for (int p = 0; p < table.count() && !expected; ++p)
            if (folded(table.lineAt(p).substr(0, prefix.size())) == folded(prefix))
                expected = p;
        EXPECT_EQ(table.findByPrefix(prefix), expected)
            << "prefix " << ::testing::PrintToString(prefix);
    }
}

// Random operations against a plain model: lines, flags and focus must agree after each step.
TEST(EntryListOrder, RandomOperationsAgreeWithAPlainModel)
{
    // The model is a plain vector in the list's position order, with a flag per line.
    EntryList table{Collation("en_US")};
    struct Line {
        std::string text;
        bool selected;
    };
    std::vector<Line> model;
    std::mt19937 random(5);
    // The words include case pairs, an empty line, a control byte, a trailing space and a dot
    // between two l's.
    const std::vector<std::string> words = {"a",
                                            "B",
                                            "b",
                                            "c",
                                            "\x1b"
                                            "x",
                                            "",
                                            "a ",
                                            "l\xb7l"};
    for (int step = 0; step < 3000; ++step) {
        const int n = static_cast<int>(model.size());
        // With an empty model the position is 0, which only deleteLine uses, and it does nothing
        // there.
        const int position = n > 0 ? static_cast<int>(random() % n) : 0;
        switch (random() % 6) {
        case 0: {
            const std::string word = words[random() % words.size()];
            // The model inserts at the returned position, so this test checks flags and deletions;
            // the order is checked by the other tests.
            const int at = table.addLine(word);
            model.insert(model.begin() + at, {word, false});
            break;
        }
        case 1:
            table.deleteLine(position);
            // On an empty list, deleteLine(0) does nothing, so the model is left alone too.
            if (n > 0)
                model.erase(model.begin() + position);
            break;
        case 2:
            table.deleteSelectedLines();
            std::erase_if(model, [](const Line& line) { return line.selected; });
            break;
        case 3:
            if (n > 0) {
                table.toggleSelection(position);
                model[position].selected = !model[position].selected;
            }
            break;
        case 4:
            if (n > 0) {
                table.selectOnly(position);
                for (int i = 0; i < n; ++i)
                    model[i].selected = i == position;
            }
            break;
        case 5:
            // The list must find a line starting with the control byte exactly when the model
            // holds one.
            EXPECT_EQ(table.findByPrefix("\x1b").has_value(),
                      std::any_of(model.begin(), model.end(),
                                  [](const Line& line) { return line.text.starts_with('\x1b'); }));
            break;
        }
        // After every step the counts, lines and flags must match, and a focus must exist exactly
        // when the list is not empty.
        ASSERT_EQ(table.count(), static_cast<int>(model.size()));
        for (int i = 0; i < table.count(); ++i) {
            ASSERT_EQ(table.lineAt(i), model[i].text) << "step " << step;
            ASSERT_EQ(table.isSelected(i), model[i].selected) << "step " << step;
        }
        ASSERT_EQ(table.focusIndex() >= 0, table.count() > 0);
    }
}

// Where letters join into one collation element, a typed prefix can end inside one: "c" must
// still find "Chata" in Czech, where ch sorts after h, and "a" must find "Aabenraa" in Danish.
TEST(EntryListContractions, FindByPrefixFindsLinesThatBeginInsideAJoinedLetter)
{
    // Per the comment above, in Czech "ch" sorts after "h", so the order is cesta, Hora, Chata.
    EntryList czech{Collation("cs")};
    for (const char* line : {"Hora", "Chata", "cesta"})
        czech.addLine(line);
    // "c" finds the first line in order beginning with c; "CH" must reach Chata, which sorts after
    // Hora.
    EXPECT_EQ(czech.lineAt(czech.findByPrefix("c").value()), "cesta");
    EXPECT_EQ(czech.lineAt(czech.findByPrefix("CH").value()), "Chata");

    EntryList danish{Collation("da")};
    for (const char* line : {"Aabenraa", "Zebra"})
        danish.addLine(line);
    EXPECT_EQ(danish.lineAt(danish.findByPrefix("a").value()), "Aabenraa");
}

// Taking changes in where the list is ends as a new list of the lines kept and added would: the
// same order (lines with letters that join in the collation among them), no line selected, the
// focus on the first line, a new generation and one notice.
TEST(EntryListTakeIn, EndsAsANewListOfTheLinesKeptAndAdded)
{
    for (const std::string alphabet : {"aAbB \xe4z1", "aAlL \xb7\xe4z1"}) {
        SCOPED_TRACE(alphabet);
        std::mt19937 random(13);
        const auto someLine = [&] {
            std::string line;
            for (int n = random() % 6; n >= 0; --n)
                line += alphabet[random() % alphabet.size()];
            return line;
        };
        Lines lines;
        for (int i = 0; i < 3000; ++i)
            lines.push_back(someLine());
        EntryList list{Collation("en_US")};
        list.replaceAllLines(lines);
        // A selection and a focus away from 0 are set, so the test shows that taking changes
        // resets both.
        list.toggleSelection(5);
        list.moveFocus(40);
        std::vector<std::uint32_t> removed;
        Lines kept;
        for (int position = 0; position < list.count(); ++position) {
            // Removes every seventh position and the last one, in ascending order.
            if (position % 7 == 0 || position == list.count() - 1)
                removed.push_back(static_cast<std::uint32_t>(position));
            else
                kept.push_back(list.lineAt(position));
        }
        Lines addedLines{list.lineAt(0), list.lineAt(3)}; // lines the list holds already
        for (int i = 0; i < 200; ++i)
            addedLines.push_back(someLine());
        // These are views into addedLines, which stays alive for the call.
        const std::vector<std::string_view> added(addedLines.begin(), addedLines.end());
        Lines all = kept;
        all.insert(all.end(), addedLines.begin(), addedLines.end());
        EntryList expected{Collation("en_US")};
        // The reference builds the expected lines in one pass from the kept and added lines.
        expected.replaceAllLines(all);

        int notices = 0;
        list.setChangeNotice([&notices] { ++notices; });
        const std::uint64_t generation = list.generation();
        list.takeInChanges(removed, added);
        EXPECT_EQ(list.allLines(), expected.allLines());
        EXPECT_TRUE(list.selectedPositions().empty());
        EXPECT_EQ(list.focusIndex(), 0);
        EXPECT_NE(list.generation(), generation);
        EXPECT_EQ(notices, 1);
        // After taking changes, addLine still returns a position that holds the line just added.
        EXPECT_EQ(list.lineAt(list.addLine(kept[10])), kept[10]); // it goes on as any list
    }

    EntryList small{Collation("en_US")};
    small.replaceAllLines({"b", "a"});
    const std::vector<std::uint32_t> both{0, 1};
    // Removing both positions empties the list, which leaves no focus.
    small.takeInChanges(both, {});
    EXPECT_EQ(small.count(), 0);
    EXPECT_EQ(small.focusIndex(), -1);
    const std::vector<std::string_view> into{"c", "a"};
    // Lines taken in with none removed still end up sorted.
    small.takeInChanges({}, into);
    EXPECT_EQ(small.allLines(), (Lines{"a", "c"}));
}

// An entry keeps its id while others come and go, and gets it back when undo brings its line
// back; every line that comes in has an id of its own, empty lines included.
TEST(EntryListIds, StayWithTheirLinesAndAreNewForNewOnes)
{
    EntryList list{Collation("en_US")};
    // Each line ends with a carriage return and a line feed.
    std::string text = "b\r\nd\r\nx\r\n";
    std::vector<std::string_view> lines;
    // Each view runs from at to the next carriage return, and the next line starts after the line
    // feed. After the last feed at becomes the text's size, which ends the loop; this gives "b",
    // "d" and "x".
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
        lines.push_back(std::string_view(text).substr(at, text.find('\r', at) - at));
    list.adoptText(std::move(text), std::move(lines));
    // Edits made through the history can be undone; edits made on the list directly are not
    // recorded there.
    EntryHistory history(list);
    // Returns the id of the first line equal to the text, or records a failure and returns 0.
    const auto idOf = [&list](std::string_view line) {
        for (int at = 0; at < list.count(); ++at)
            if (list.lineViewAt(at) == line)
                return list.entryIdAt(at);
        ADD_FAILURE() << "no line " << line;
        return std::size_t{0};
    };
    const std::size_t b = idOf("b");
    const std::size_t d = idOf("d");
    // Two empty lines, each of which must get its own id.
    history.addLine("");
    history.addLine("");
    history.addLine("a");
    EXPECT_EQ(list.lineViewAt(0), "");
    EXPECT_EQ(list.lineViewAt(1), "");
    // Five distinct ids in the set mean that no two of these lines share one.
    const std::set<std::size_t> ids = {list.entryIdAt(0), list.entryIdAt(1), idOf("a"), b, d};
    EXPECT_EQ(ids.size(), 5u);
    // The order is "", "", "a", "b", "d", "x", so "b" is at 3.
    ASSERT_EQ(list.lineViewAt(3), "b");
    list.toggleSelection(3);
    // Removes "b" through the history; "d" keeps its id.
    history.deleteSelectedLines();
    EXPECT_EQ(idOf("d"), d);
    // The last line, "x", becomes "e", which gets an id not seen before.
    history.replaceLine(list.count() - 1, "e");
    EXPECT_FALSE(ids.contains(idOf("e")));
    // The first undo reverts the replacement and the second brings "b" back, with its old id.
    history.undo();
    history.undo();
    EXPECT_EQ(idOf("b"), b);
    EXPECT_EQ(idOf("d"), d);
}

// Lines of the adopted text are told with their offsets there, lines added since without one.
TEST(EntryListOffsets, TellWhereEachLineWasRead)
{
    EntryList list{Collation("en_US")};
    std::string text = "b\r\na\r\n";
    // The two views sit at offsets 0 and 3 of the text.
    std::vector<std::string_view> lines = {std::string_view(text).substr(0, 1),
                                           std::string_view(text).substr(3, 1)};
    list.adoptText(std::move(text), std::move(lines));
    list.addLine("c");
    std::vector<std::pair<std::string, std::optional<std::size_t>>> told;
    // Lines come in list order, each with its offset in the adopted text, or nullopt for a line
    // added later.
    list.forEachLineWithOffset([&told](std::string_view line, std::optional<std::size_t> offset) {
        told.emplace_back(line, offset);
    });
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> expected = {
        {"a", 3}, {"b", 0}, {"c", std::nullopt}};
    EXPECT_EQ(told, expected);
}
