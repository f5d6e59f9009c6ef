#pragma once

#include "accessible_shared.h"

#include <QPointer>

namespace lendlist {

class EntryListView;

// The heading painted above the rows, OBJECT/NAME: the list's one column header. It is no child
// of the list (whose children are its entries) but what each entry names as its column's
// header, and it lies in the strip above the rows.
class ColumnHeaderAccessible : public LeafAccessible {
public:
    explicit ColumnHeaderAccessible(EntryListView* view);

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override;
    QRect rect() const override;
    QAccessible::State state() const override;

    static constexpr char kColumnHeading[] = "OBJECT/NAME";

private:
    QPointer<EntryListView> mView;
};

} // namespace lendlist
