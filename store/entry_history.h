#pragma once

#include "store/entry_list.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lendlist {

// The commands that change an entry list's lines (add a line, delete the selected lines, replace
// a line), run through here so that the whole session's commands can be undone, newest first,
// and redone; a new command drops what was undone.
//
// Undo brings back the lines its command took out, with the selected flags they had, takes out
// the ones it put in, and gives the focus back to the entry that had it before; redo does the
// command again on the same lines (those it put in come back unselected, as it made them) and
// leaves the focus where the command did. Selecting and moving the focus are no commands: the
// flags of lines that no command touched stay as the user left them.
//
// Costs: a step keeps the lines its command took out and put in as line sets (some 20 bytes a
// line, their text staying in the list's memory), never a copy of the list. Undoing or redoing
// a step costs what its command did: in proportion to its lines, and to the part of the list
// behind the first of them.
//
// The history follows the list only while every change of its lines goes through here; a new
// list (replaceAllLines, adoptText) empties it.
class EntryHistory {
public:
    explicit EntryHistory(EntryList& list);

    // The line an add or a replacement puts in becomes the focus entry.
    int addLine(std::string_view line);                   // throws insertError
    int replaceLine(int position, std::string_view line); // throws insertError
    void deleteSelectedLines();

    bool canUndo() const { return isCurrent() && mDone > 0; }
    bool canRedo() const { return isCurrent() && mDone < mSteps.size(); }
    // Each returns the position of the first line it brought in (else the focus entry's), or
    // nothing when there was nothing to do. Without memory (insertError) nothing has changed.
    std::optional<int> undo();
    std::optional<int> redo();

private:
    struct Step {
        EntryList::LineSet before; // the lines the command took out, at their places before
        EntryList::LineSet after;  // the lines it put in, at their places after
        int focusBefore = -1;
        int focusAfter = -1;
    };

    bool isCurrent() const { return mGeneration == mList.generation(); }
    void clear();
    void followList();
    void record(int focusBefore, EntryList::LineSet&& before, int putAt);

    EntryList& mList;
    std::vector<Step> mSteps;
    std::size_t mDone = 0; // steps before this one can be undone, the others redone
    std::uint64_t mGeneration = 0;
};

} // namespace lendlist
