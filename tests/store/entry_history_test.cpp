/*
 * The random test drives EntryHistory and a whole-copy Reference model with the same commands,
 * undos, redos and selection changes. After every step it compares lines, selection flags, focus,
 * undo and redo availability, and returned positions. Selection changes go to the EntryList
 * directly, so they are never history steps. Further tests check that undo and redo notify once
 * each, that replacing the whole list clears the history, and that exchangeLines refuses positions
 * that do not fit.
 */
#include "store/entry_history.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace lendlist;

namespace {

// The list as a plain vector, each line with an identity, and the history as whole copies of it
// before and after each command. Undo and redo restore a copy's lines and focus; a line that is
// in the list both then and now keeps the flag it has now, one that comes back has the flag it
// had in the copy. Lines of lower-case letters and spaces, which the collation orders as their
// bytes do.
class Reference {
public:
    struct Line {
        std::string text;
        bool selected = false;
        // The id tells equal texts apart, so restore can decide which lines were in the list
        // before and which come back.
        int id = 0;
    };
    struct State {
        std::vector<Line> lines;
        int focus = -1;
    };

    State now;

    int add(const std::string& text)
    {
        const State before = now;
        const int position = insert(text);
        remember(before);
        return position;
    }
    int replace(int position, const std::string& text)
    {
        // A position outside the list, such as the focus -1 of an empty list, makes replace act as
        // an add.
        if (position < 0 || position >= count())
            return add(text);
        const State before = now;
        now.lines.erase(now.lines.begin() + position);
        if (position < now.focus || now.focus >= count())
            --now.focus;
        const int newPosition = insert(text);
        remember(before);
        return newPosition;
    }
    // The new focus is the first kept line at or after the old focus. Otherwise it is the last
    // kept line, or -1 when nothing is kept. With nothing selected no step is recorded.
    void deleteSelected()
    {
        const State before = now;
        std::vector<Line> kept;
        int focus = -1;
        for (int position = 0; position < count(); ++position) {
            if (now.lines[position].selected)
                continue;
            // A selected line never takes the focus, but the first unselected one at or after it
            // does.
            if (focus < 0 && position >= now.focus)
                focus = static_cast<int>(kept.size());
            kept.push_back(now.lines[position]);
        }
        if (kept.size() == now.lines.size())
            return;
        now.lines = std::move(kept);
        now.focus = focus >= 0 ? focus : count() - 1;
        remember(before);
    }
    std::optional<int> undo()
    {
        // done counts the steps that are applied; undo and redo move it by one and never look
        // beyond steps.
        if (done == 0)
            return std::nullopt;
        --done;
        return restore(steps[done].first);
    }
    std::optional<int> redo()
    {
        if (done == steps.size())
            return std::nullopt;
        return restore(steps[done++].second);
    }
    bool canUndo() const { return done > 0; }
    bool canRedo() const { return done < steps.size(); }
    int count() const { return static_cast<int>(now.lines.size()); }

private:
    int insert(const std::string& text)
    {
        // upper_bound puts a new line after any equal ones. For example, adding "b" to a, b, b
        // gives position 3.
        const auto at =
            std::upper_bound(now.lines.begin(), now.lines.end(), text,
                             [](const std::string& t, const Line& l) { return t < l.text; });
        const int position = static_cast<int>(at - now.lines.begin());
        now.lines.insert(at, Line{text, false, ++lastId});
        now.focus = position; // the new line is the focus entry
        return position;
    }
    void remember(const State& before)
    {
        // A new command drops every step that could still have been redone.
        steps.resize(done);
        steps.emplace_back(before, now);
        ++done;
    }
    // The position of the first line that comes back, else the focus.
    int restore(const State& copy)
    {
        // The current flags are keyed by id before the copy replaces the state, so lines present
        // both then and now can keep the flags they have now.
        std::map<int, bool> flags;
        for (const Line& line : now.lines)
            flags[line.id] = line.selected;
        std::optional<int> first;
        now = copy;
        for (int position = 0; position < count(); ++position) {
            Line& line = now.lines[position];
            if (const auto it = flags.find(line.id); it != flags.end())
                line.selected = it->second;
            else if (!first)
                first = position;
        }
        return first.value_or(now.focus);
    }

    std::vector<std::pair<State, State>> steps;
    std::size_t done = 0;
    int lastId = 0;
};

void expectSame(const EntryList& list, const Reference& reference, const std::string& where)
{
    // Each check is an ASSERT, so the first difference ends the comparison instead of reporting
    // every later position.
    ASSERT_EQ(list.count(), reference.count()) << where;
    for (int position = 0; position < list.count(); ++position) {
        const Reference::Line& line = reference.now.lines[position];
        ASSERT_EQ(list.lineAt(position), line.text) << where << ", position " << position;
        ASSERT_EQ(list.isSelected(position), line.selected) << where << ", position " << position;
    }
    ASSERT_EQ(list.focusIndex(), reference.now.focus) << where;
}

std::vector<std::string> someLines(std::mt19937& random, int count)
{
    // Every text is four bytes of lower-case letters and spaces, so plain byte comparison in the
    // model agrees with the en_US collation, and many drawn lines are equal.
    static const char* const texts[] = {"a   ", "a b ", "ab  ", "abc ", "b   ",
                                        "ba  ", "bb a", "c   ", "ca  ", "cab "};
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.emplace_back(texts[random() % std::size(texts)]);
    return lines;
}

} // namespace

// Random sessions of commands, undo, redo and selection changes between them, on lists short
// and long enough that the selected lines are found both by a pass and by searches, with many
// lines equal.
TEST(EntryHistoryTest, RandomSessionsMatchWholeCopies)
{
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        EntryList list{Collation("en_US")};
        Reference reference;
        // A seed divisible by 3 starts with 400 lines; any other starts with 0 to 6 lines.
        for (const std::string& line : someLines(random, seed % 3 == 0 ? 400 : seed % 7)) {
            list.addLine(line);
            reference.now.lines.insert(
                std::upper_bound(
                    reference.now.lines.begin(), reference.now.lines.end(), line,
                    [](const std::string& t, const Reference::Line& l) { return t < l.text; }),
                Reference::Line{line, false, -1 - reference.count()});
        }
        // The model has no rule for the focus after plain addLine calls, so it takes the list's
        // own focus before history begins.
        reference.now.focus = list.focusIndex();
        EntryHistory history(list);
        for (int step = 0; step < 150; ++step) {
            const std::string where =
                "seed " + std::to_string(seed) + ", step " + std::to_string(step);
            const int n = list.count();
            const int position = n > 0 ? static_cast<int>(random() % n) : 0;
            // Out of nine draws, two add a line, one replaces the focused line, one deletes the
            // selection, two undo, one redoes, one toggles and one selects a single line.
            switch (random() % 9) {
            case 0:
            case 1: {
                const std::string line = someLines(random, 1).front();
                EXPECT_EQ(history.addLine(line), reference.add(line)) << where;
                break;
            }
            case 2: {
                const int focus = list.focusIndex();
                const std::string line = someLines(random, 1).front();
                EXPECT_EQ(history.replaceLine(focus, line), reference.replace(focus, line))
                    << where;
                break;
            }
            case 3:
                history.deleteSelectedLines();
                reference.deleteSelected();
                break;
            case 4:
            case 5:
                EXPECT_EQ(history.undo(), reference.undo()) << where;
                break;
            case 6:
                EXPECT_EQ(history.redo(), reference.redo()) << where;
                break;
            case 7:
                // The loop runs 1 to 4 times, since the count drawn is 0 to 3 and 0 still toggles
                // once. The focus moves to each toggled line.
                for (int toggles = static_cast<int>(random() % 4); toggles >= 0 && n > 0;
                     --toggles) {
                    const int at = static_cast<int>(random() % n);
                    list.toggleSelection(at);
                    reference.now.lines[at].selected = !reference.now.lines[at].selected;
                    reference.now.focus = at;
                }
                break;
            case 8:
                if (n > 0) {
                    list.selectOnly(position);
                    for (Reference::Line& line : reference.now.lines)
                        line.selected = false;
                    reference.now.lines[position].selected = true;
                    reference.now.focus = position;
                }
                break;
            }
            expectSame(list, reference, where);
            ASSERT_EQ(history.canUndo(), reference.canUndo()) << where;
            ASSERT_EQ(history.canRedo(), reference.canRedo()) << where;
            // The whole test stops after the first failing step rather than running every
            // remaining seed.
            if (HasFatalFailure() || HasNonfatalFailure())
                return;
        }
    }
}

// Each undo and redo is one change of the list, told once.
TEST(EntryHistoryTest, UndoAndRedoNotifyOnce)
{
    EntryList list{Collation("en_US")};
    list.replaceAllLines({"a", "b", "c", "d"});
    EntryHistory history(list);
    list.toggleSelection(1);
    list.toggleSelection(3);
    history.deleteSelectedLines();
    history.replaceLine(0, "e");
    int notices = 0;
    // The notice is set only after the commands, so only the two undos and two redos are counted.
    list.setChangeNotice([&] { ++notices; });
    for (int i = 0; i < 2; ++i)
        history.undo();
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(list.allLines(), (std::vector<std::string>{"a", "b", "c", "d"}));
    for (int i = 0; i < 2; ++i)
        history.redo();
    EXPECT_EQ(notices, 4);
    EXPECT_EQ(list.allLines(), (std::vector<std::string>{"c", "e"}));
}

// A new list (a load) leaves nothing to undo: the steps named lines of the old one.
TEST(EntryHistoryTest, ANewListEmptiesTheHistory)
{
    EntryList list{Collation("en_US")};
    EntryHistory history(list);
    history.addLine("a");
    ASSERT_TRUE(history.canUndo());
    list.replaceAllLines({"x", "y"});
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.undo(), std::nullopt);
    EXPECT_EQ(list.allLines(), (std::vector<std::string>{"x", "y"}));
    history.addLine("z");
    // Undoing the add of "z" brings no line back, so undo returns the focus position, 0.
    EXPECT_EQ(history.undo(), 0); // nothing comes back: the focus entry, as before
    EXPECT_EQ(list.allLines(), (std::vector<std::string>{"x", "y"}));
}

// Positions that do not fit the list are refused before anything moves.
TEST(EntryHistoryTest, ExchangeRefusesPositionsThatDoNotFit)
{
    EntryList list{Collation("en_US")};
    list.replaceAllLines({"a", "b"});
    const EntryList::LineSet none;
    const std::uint32_t outside[] = {2};
    EXPECT_THROW(list.exchangeLines(outside, none, 0), StoreError);
    const std::uint32_t twice[] = {1, 1};
    EXPECT_THROW(list.exchangeLines(twice, none, 0), StoreError);
    const int first[] = {0};
    const EntryList::LineSet copy = list.copyLines(first);
    const std::uint32_t both[] = {0, 1};
    list.exchangeLines(both, copy, 0);
    EXPECT_EQ(list.allLines(), (std::vector<std::string>{"a"}));
}
