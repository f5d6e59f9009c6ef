#pragma once

#include "accessible_shared.h"

#include <QPointer>

namespace lendlist {

class EntryListView;

// One entry of the list: the same object stands for the same entry whichever rows are on screen
// and whatever is added or deleted around it (the list moves it along, see
// EntryListAccessible), so that the entry taking a deleted focus entry's row is another object,
// news to a screen reader.
// It reads as the entry without the padding, "Drill, Anna". It is a cell of the list's one
// column, and has two actions: toggle, which toggles its selection as a click does (only where
// a pointer could click it), and set focus (also grabFocus()), which makes it the focus entry
// with the keyboard focus in the list, as the keys do (not behind a modal window).
class EntryItemAccessible : public LeafAccessible,
                            public QAccessibleActionInterface,
                            public QAccessibleTableCellInterface {
public:
    EntryItemAccessible(EntryListView* view, int position, QAccessible::Id columnHeader);

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* focusChild() const override;
    QAccessible::Role role() const override;
    void setText(QAccessible::Text, const QString&) override;

    // Its description tells whether it is selected, and for the focus entry what the list's last
    // change did besides (EntryListView::changeNote()): Orca says "not selected" only for an
    // item of a container with a selection interface, which Qt's bridge does not offer.
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override;
    QStringList keyBindingsForAction(const QString&) const override;
    void doAction(const QString& action) override;
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface* table() const override;
    const EntryListView* view() const;
    int position() const;
    void setPosition(int position);

private:
    QPointer<EntryListView> mView;
    int mPosition;
    QAccessible::Id mColumnHeader; // the list's one column header
};

} // namespace lendlist
