#pragma once

#include <QAccessibleWidget>

#include <map>

namespace lendlist {

class EntryListView;
struct ListChanges;

// The view as a list with an item for every entry, and as a table of one column with a row per
// entry, so that assistive technology learns the number of entries, and which are selected,
// without walking them; it selects and unselects rows as clicks would. Items are made only when
// asked for, and kept as long as their entry is in the list, so that a long list costs nothing
// until assistive technology walks it, and an item keeps its identity: the view tells the list's
// changes (EntryListView::linesChanged()), which move the items along with their entries and
// drop those of removed entries.
class EntryListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit EntryListAccessible(EntryListView* view);
    ~EntryListAccessible() override;

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QRect rect() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The table: one column, a row per entry.
    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override;
    bool isRowSelected(int row) const override;
    // Selecting a row that is not selected, or unselecting one that is, is a click on it: it
    // toggles the entry and makes it the focus entry, and only where a pointer could click.
    bool selectRow(int row) override;
    bool unselectRow(int row) override;
    bool selectColumn(int) override;
    bool unselectColumn(int) override;
    void modelChange(QAccessibleTableModelChangeEvent*) override;

private:
    EntryListView* view() const;

    // The one column header, made with the first item.
    QAccessible::Id columnHeader() const;

    // Each item goes with its entry to the entry's new position, and goes away with it: the
    // positions of the entries that stayed, in order, are those after the change that are not
    // added ones. After a change not known entry by entry (a whole new list), all go.
    void moveItems(const ListChanges& changes);
    bool setRowSelected(int row, bool selected);

    // The items made so far, by their entries' positions.
    mutable std::map<int, QAccessible::Id> mItems;
    mutable QAccessible::Id mHeader = 0;
    QMetaObject::Connection mFollowing;
};

} // namespace lendlist
