#pragma once

#include <QAccessibleWidget>

namespace lendlist {

// A panel of a skinned window: a grouping of controls, named by its accessible name.
class SkinPanelAccessible : public QAccessibleWidget {
public:
    explicit SkinPanelAccessible(QWidget* panel);

    QRect rect() const override;
    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
};

} // namespace lendlist
