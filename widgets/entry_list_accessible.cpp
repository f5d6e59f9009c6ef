/*
 * Presents the view as a one-column table of entries, making an EntryItemAccessible only when
 * assistive technology asks for a position and keeping each in mItems under its entry's position.
 * The first item made calls EntryListView::followEntries(), after which the view emits
 * linesChanged() for each change of the list's lines, and moveItems() shifts, deletes or drops the
 * items to match. Selection answers read the EntryList, and selecting or unselecting a row goes
 * through the view's toggleEntry(), so it acts only where a click could. The column header is
 * registered lazily alongside the items, and the destructor deletes the header and every item it
 * registered.
 */
#include "entry_list_accessible.h"

#include "accessible_shared.h"
#include "column_header_accessible.h"
#include "entry_item_accessible.h"
#include "entry_list_view.h"
#include "list_changes.h"
#include "reachable.h"
#include "screen_pixels.h"

#include "store/entry_list.h"

#include <vector>

namespace lendlist {

EntryListAccessible::EntryListAccessible(EntryListView* view)
    : QAccessibleWidget(view, QAccessible::Table)
{
    // The view is the connection's context, so the connection goes when the view does; the lambda
    // captures this, which the destructor covers by disconnecting.
    mFollowing = QObject::connect(view, &EntryListView::linesChanged, view,
                                  [this](const ListChanges& changes) { moveItems(changes); });
}

EntryListAccessible::~EntryListAccessible()
{
    // Disconnected first, so no change of lines can reach moveItems() while the items are being
    // deleted.
    QObject::disconnect(mFollowing);
    for (const auto& item : mItems)
        QAccessible::deleteAccessibleInterface(item.second);
    if (mHeader)
        QAccessible::deleteAccessibleInterface(mHeader);
}

QAccessible::State EntryListAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // A click toggles any entry on its own, so several can be selected at once.
    state.multiSelectable = true;
    markUnreachable(widget(), state);
    return state;
}

void* EntryListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int EntryListAccessible::childCount() const
{
    return view()->entryList() ? view()->entryList()->count() : 0;
}

QAccessibleInterface* EntryListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    auto item = mItems.find(index);
    if (item == mItems.end()) {
        // Before the first item is made, the view starts remembering the list as it stands now, so
        // that the next change it reports is measured from the positions this item is given.
        if (mItems.empty())
            view()->followEntries();
        // The item is registered at once, so mItems holds ids, and moveItems() and the destructor
        // delete through QAccessible.
        item = mItems
                   .emplace(index, QAccessible::registerAccessibleInterface(
                                       new EntryItemAccessible(view(), index, columnHeader())))
                   .first;
    }
    return QAccessible::accessibleInterface(item->second);
}

int EntryListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // An item knows its own position: no search through the items made so far.
    const auto* item = dynamic_cast<const EntryItemAccessible*>(child);
    // Only an item of this view whose position is still inside the list has an index; the item
    // stores its position, so no search is needed.
    if (!item || item->view() != view() || item->position() >= childCount())
        return -1;
    return item->position();
}

QRect EntryListAccessible::rect() const { return screenRect(widget()); }

QAccessibleInterface* EntryListAccessible::childAt(int x, int y) const
{
    // The point arrives in screen pixels and is brought into viewport coordinates; a hit in shown
    // row 2 with entry 10 at the top gives the child for entry 12.
    const QPoint point =
        view()->viewport()->mapFromGlobal(fromScreenPixels(widget(), QPoint(x, y)));
    for (int row = 0; row < view()->shownEntries(); ++row)
        if (view()->rowRect(row).contains(point))
            return child(view()->topPosition() + row);
    return nullptr;
}

QAccessibleInterface* EntryListAccessible::focusChild() const
{
    const int focus = view()->entryList() ? view()->entryList()->focusIndex() : -1;
    // No focus child while the view lacks the keyboard focus, even though the list still has a
    // focus entry.
    if (!view()->hasFocus() || focus < 0)
        return nullptr;
    return child(focus);
}

QAccessibleInterface* EntryListAccessible::caption() const { return nullptr; }

QAccessibleInterface* EntryListAccessible::summary() const { return nullptr; }

QAccessibleInterface* EntryListAccessible::cellAt(int row, int column) const
{
    return column == 0 ? child(row) : nullptr;
}

int EntryListAccessible::selectedCellCount() const { return selectedRowCount(); }

QList<QAccessibleInterface*> EntryListAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    // Each selected row is asked for through child(), which makes an item for any that has none
    // yet.
    for (const int row : selectedRows())
        cells.append(child(row));
    return cells;
}

QString EntryListAccessible::columnDescription(int column) const
{
    return column == 0 ? QString::fromLatin1(ColumnHeaderAccessible::kColumnHeading) : QString();
}

QString EntryListAccessible::rowDescription(int) const { return {}; }

int EntryListAccessible::selectedColumnCount() const { return 0; }

int EntryListAccessible::selectedRowCount() const
{
    return static_cast<int>(selectedRows().size());
}

int EntryListAccessible::columnCount() const { return 1; }

int EntryListAccessible::rowCount() const { return childCount(); }

QList<int> EntryListAccessible::selectedColumns() const { return {}; }

QList<int> EntryListAccessible::selectedRows() const
{
    const EntryList* list = view()->entryList();
    if (!list)
        return {};
    const std::vector<int> positions = list->selectedPositions();
    return QList<int>(positions.begin(), positions.end());
}

bool EntryListAccessible::isColumnSelected(int) const { return false; }

bool EntryListAccessible::isRowSelected(int row) const
{
    const EntryList* list = view()->entryList();
    return list && row >= 0 && row < list->count() && list->isSelected(row);
}

bool EntryListAccessible::selectRow(int row) { return setRowSelected(row, true); }

bool EntryListAccessible::unselectRow(int row) { return setRowSelected(row, false); }

bool EntryListAccessible::selectColumn(int) { return false; }

bool EntryListAccessible::unselectColumn(int) { return false; }

// Items follow the view's linesChanged() signal instead, so table model events change nothing
// here.
void EntryListAccessible::modelChange(QAccessibleTableModelChangeEvent*) {}

EntryListView* EntryListAccessible::view() const { return static_cast<EntryListView*>(widget()); }

QAccessible::Id EntryListAccessible::columnHeader() const
{
    // Zero means not yet registered; the id is made once and kept until the destructor.
    if (!mHeader)
        mHeader = QAccessible::registerAccessibleInterface(new ColumnHeaderAccessible(view()));
    return mHeader;
}

void EntryListAccessible::moveItems(const ListChanges& changes)
{
    std::map<int, QAccessible::Id> moved;
    if (changes.known) {
        auto removed = changes.removed.begin();
        auto added = changes.added.begin();
        int removedBefore = 0;
        int addedBefore = 0;
        // A walk over the items in order of old position, with the removed old positions and the
        // added new positions, both ascending. Old entries 0 to 5 with 2 removed and new positions
        // 0 and 3 added: old 0 keeps index 0 among the survivors and passes added 0, so it goes to
        // 1; old 2 is deleted; old 5 keeps index 4, passes added 0 and 3, and goes to 6.
        for (const auto& [old, id] : mItems) {
            while (removed != changes.removed.end() && *removed < old) {
                ++removed;
                ++removedBefore;
            }
            if (removed != changes.removed.end() && *removed == old) {
                // The item of a removed entry is deleted and left out of the new map.
                QAccessible::deleteAccessibleInterface(id);
                continue;
            }
            // Its index among the surviving entries, in their unchanged order.
            const int kept = old - removedBefore;
            // The survivor with index kept lands at the kept-th new position that is not an added
            // one, so each added position at or below kept plus those passed so far pushes it one
            // place on.
            while (added != changes.added.end() && *added <= kept + addedBefore) {
                ++added;
                ++addedBefore;
            }
            const int now = kept + addedBefore;
            if (auto* item =
                    static_cast<EntryItemAccessible*>(QAccessible::accessibleInterface(id))) {
                item->setPosition(now);
                moved.emplace(now, id);
            }
        }
    } else {
        // Without the change entry by entry, no item can be matched to its entry, so all are
        // deleted and mItems ends up empty; the next child() call starts following again.
        for (const auto& item : mItems)
            QAccessible::deleteAccessibleInterface(item.second);
    }
    mItems = std::move(moved);
}

bool EntryListAccessible::setRowSelected(int row, bool selected)
{
    const EntryList* list = view()->entryList();
    // Out of range, without a list, or where a pointer could not click, the row is left alone and
    // false is returned.
    if (!list || row < 0 || row >= list->count() || !isReachable(view()))
        return false;
    // Only a row in the other state is toggled, so selecting an already selected row returns true
    // without a click, and without moving the focus entry.
    if (list->isSelected(row) != selected)
        view()->toggleEntry(row);
    return true;
}

} // namespace lendlist
