/*
 * Answers assistive technology for one entry of the view's list by reading the view and its
 * EntryList at the item's stored position each time it is asked, so the position is all it keeps
 * of the entry. EntryListAccessible keeps that position current through setPosition() as entries
 * around it are removed or added, and isValid() guards each read against a deleted view, a missing
 * list or a position past the list's end. Its actions go back through the view (toggleEntry(),
 * makeFocusEntry()), so they act as a click or a key would, and as a table cell it sits in column
 * 0 at the row of its position.
 */
#include "entry_item_accessible.h"

#include "entry_list_view.h"
#include "entry_text.h"
#include "reachable.h"
#include "screen_pixels.h"

#include "store/entry_line.h"
#include "store/entry_list.h"

#include <QCoreApplication>
#include <QWindow>

namespace lendlist {

EntryItemAccessible::EntryItemAccessible(EntryListView* view, int position,
                                         QAccessible::Id columnHeader)
    : mView(view)
    , mPosition(position)
    , mColumnHeader(columnHeader)
{
}

bool EntryItemAccessible::isValid() const
{
    // An item can be asked after the list has shrunk or been replaced, so the position is checked
    // against the current count on every call rather than once.
    return mView && mView->entryList() && mPosition < mView->entryList()->count();
}

QWindow* EntryItemAccessible::window() const
{
    // The handle of the view's top-level window, or nullptr once the QPointer has seen the view
    // deleted.
    return mView ? mView->window()->windowHandle() : nullptr;
}

QAccessibleInterface* EntryItemAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(mView.data());
}

QAccessibleInterface* EntryItemAccessible::focusChild() const { return nullptr; }

QAccessible::Role EntryItemAccessible::role() const { return QAccessible::ListItem; }

void EntryItemAccessible::setText(QAccessible::Text, const QString&) {}

QString EntryItemAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Description && isValid()) {
        const EntryList& list = *mView->entryList();
        QString description = list.isSelected(mPosition)
                                  ? QCoreApplication::translate("EntryListView", "selected")
                                  : QCoreApplication::translate("EntryListView", "not selected");
        // The note is added only for the focus entry, so after a delete the entry that now has the
        // focus reads, for example, "selected, 1 entry deleted".
        if (list.focusIndex() == mPosition && !mView->changeNote().isEmpty())
            description += QLatin1String(", ") + mView->changeNote();
        return description;
    }
    if (kind != QAccessible::Name || !isValid())
        return {};
    // The fields are trimmed of their padding, and a blank name leaves the object alone: "Drill"
    // rather than "Drill, ".
    const EntryFields fields = splitEntryLine(mView->entryList()->lineAt(mPosition));
    const QString object = entryTextToQString(fields.object).trimmed();
    const QString name = entryTextToQString(fields.name).trimmed();
    return name.isEmpty() ? object : object + QLatin1String(", ") + name;
}

QRect EntryItemAccessible::rect() const
{
    if (!isValid())
        return {};
    // Rows count from the top shown entry: with entry 10 at the top, position 12 is row 2; an
    // entry above the top gives a negative row, a rectangle above the viewport.
    const QRect row = mView->rowRect(mPosition - mView->topPosition());
    return toScreenPixels(mView, QRect(mView->viewport()->mapToGlobal(row.topLeft()), row.size()));
}

QAccessible::State EntryItemAccessible::state() const
{
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    if (isValid()) {
        const EntryList& list = *mView->entryList();
        state.selected = list.isSelected(mPosition);
        // Focused only while the view holds the keyboard focus, so the focus entry of an unfocused
        // list is not reported as focused.
        state.focused = mView->hasFocus() && list.focusIndex() == mPosition;
        const int row = mPosition - mView->topPosition();
        // Rows outside the shown ones, including a partly shown last row, count as offscreen.
        state.offscreen = row < 0 || row >= mView->shownEntries();
        markUnreachable(mView, state);
    }
    return state;
}

void* EntryItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

QStringList EntryItemAccessible::actionNames() const { return {toggleAction(), setFocusAction()}; }

QStringList EntryItemAccessible::keyBindingsForAction(const QString&) const { return {}; }

void EntryItemAccessible::doAction(const QString& action)
{
    if (!isValid())
        return;
    // Toggle asks isReachable(); set focus asks only that the view is visible, enabled and not
    // behind a modal window; any other action name does nothing.
    if (action == toggleAction() && isReachable(mView))
        mView->toggleEntry(mPosition);
    else if (action == setFocusAction() && mView->isVisible() && mView->isEnabled() &&
             !isBehindModalWindow(mView))
        mView->makeFocusEntry(mPosition);
}

bool EntryItemAccessible::isSelected() const
{
    return isValid() && mView->entryList()->isSelected(mPosition);
}

QList<QAccessibleInterface*> EntryItemAccessible::columnHeaderCells() const
{
    QAccessibleInterface* header = QAccessible::accessibleInterface(mColumnHeader);
    // An id no longer registered gives no header cell rather than a null entry in the list.
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

QList<QAccessibleInterface*> EntryItemAccessible::rowHeaderCells() const { return {}; }

int EntryItemAccessible::columnIndex() const { return 0; }

// The item's position is its row, since the table has one row per entry.
int EntryItemAccessible::rowIndex() const { return mPosition; }

int EntryItemAccessible::columnExtent() const { return 1; }

int EntryItemAccessible::rowExtent() const { return 1; }

QAccessibleInterface* EntryItemAccessible::table() const { return parent(); }

const EntryListView* EntryItemAccessible::view() const { return mView; }

int EntryItemAccessible::position() const { return mPosition; }

// Called by EntryListAccessible::moveItems() when the list changes.
void EntryItemAccessible::setPosition(int position) { mPosition = position; }

} // namespace lendlist
