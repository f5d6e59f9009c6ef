/*
 * Runs each add, replace and delete through the list and records it as a step: the line sets it
 * took out and put in, and the focus before and after. Undo and redo hand those sets to
 * exchangeLines in opposite directions. Steps belong to one list generation. Once the list is
 * replaced, canUndo and canRedo turn false, and the next command clears the history before it
 * runs.
 */
#include "store/entry_history.h"

#include <array>
#include <new>

namespace lendlist {

EntryHistory::EntryHistory(EntryList& list)
    : mList(list)
    , mGeneration(list.generation())
{
}

void EntryHistory::clear()
{
    mSteps.clear();
    mDone = 0;
    // Taking the current generation makes isCurrent true again, so commands from now on are
    // recorded against this list.
    mGeneration = mList.generation();
}

void EntryHistory::followList()
{
    if (!isCurrent())
        clear();
}

// A command that has changed the list but cannot be kept for want of memory leaves a list the
// older steps no longer fit: they go.
void EntryHistory::record(int focusBefore, EntryList::LineSet&& before, int putAt)
{
    try {
        Step step;
        step.before = std::move(before);
        // A delete passes -1, so its step puts nothing in and its after set stays empty.
        if (putAt >= 0)
            step.after = mList.copyLines(std::array{putAt});
        step.focusBefore = focusBefore;
        step.focusAfter = mList.focusIndex();
        // Dropping the undone steps here means a new command ends any redo.
        mSteps.resize(mDone);
        mSteps.push_back(std::move(step));
        ++mDone;
    } catch (const std::bad_alloc&) {
        clear();
    }
}

int EntryHistory::addLine(std::string_view line)
{
    followList();
    const int focusBefore = mList.focusIndex();
    const int position = mList.addLine(line, EntryList::Focus::ToNewLine);
    record(focusBefore, {}, position);
    return position;
}

int EntryHistory::replaceLine(int position, std::string_view line)
{
    followList();
    const int focusBefore = mList.focusIndex();
    EntryList::LineSet before;
    // For a position outside the list, replaceLine adds instead, so nothing is taken out and
    // before stays empty.
    if (position >= 0 && position < mList.count())
        before = mList.copyLines(std::array{position});
    const int newPosition = mList.replaceLine(position, line, EntryList::Focus::ToNewLine);
    record(focusBefore, std::move(before), newPosition);
    return newPosition;
}

void EntryHistory::deleteSelectedLines()
{
    followList();
    const int focusBefore = mList.focusIndex();
    EntryList::LineSet taken = mList.takeSelectedLines();
    // With nothing selected, no step is recorded, so the steps left to redo survive.
    if (!taken.empty())
        record(focusBefore, std::move(taken), -1);
}

std::optional<int> EntryHistory::undo()
{
    if (!canUndo())
        return std::nullopt;
    const Step& step = mSteps[mDone - 1];
    // Takes out the lines the command put in, at their positions after it, and then puts back the
    // ones it took out.
    mList.exchangeLines(step.after.positions(), step.before, step.focusBefore);
    --mDone;
    // Undoing an add brings nothing back (before is empty), so it returns the restored focus.
    // Undoing a delete returns the first line it restored.
    return step.before.empty() ? mList.focusIndex() : static_cast<int>(step.before.positions()[0]);
}

std::optional<int> EntryHistory::redo()
{
    if (!canRedo())
        return std::nullopt;
    const Step& step = mSteps[mDone];
    mList.exchangeLines(step.before.positions(), step.after, step.focusAfter);
    ++mDone;
    return step.after.empty() ? mList.focusIndex() : static_cast<int>(step.after.positions()[0]);
}

} // namespace lendlist
