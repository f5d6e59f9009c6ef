#pragma once

#include <QAccessibleWidget>

#include <vector>

class QAction;

namespace lendlist {

// A skinned top-level window: a window (a dialog for a dialog), whose children are the lines of
// lettering its picture shows and then its controls and panels, and whose control at a point
// is the one a pointer would hit there (the children in their stacking order, not the
// background picture that lies under them all).
class SkinWindowAccessible : public QAccessibleWidget {
public:
    explicit SkinWindowAccessible(QWidget* window);
    ~SkinWindowAccessible() override;

    QRect rect() const override;

    // While the window itself holds the keyboard focus (after the editor closes from a field),
    // its description begins with the list's focus entry, which is what the keys and the edit
    // command act on from there.
    QString text(QAccessible::Text kind) const override;
    int childCount() const override;

    // A line of lettering is made when first asked for, and kept as long as the window's
    // interface, so that it keeps its identity.
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The window's own commands (its actions, such as undo), each described and with its key;
    // triggered queued, as a button's press is.
    QStringList actionNames() const override;
    QString localizedActionDescription(const QString& name) const override;
    QStringList keyBindingsForAction(const QString& name) const override;
    void doAction(const QString& name) override;

private:
    QString focusEntry() const;
    QAction* windowAction(const QString& name) const;
    static bool isControl(const QWidget* widget);

    mutable std::vector<QAccessible::Id> mTexts;
};

} // namespace lendlist
