#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QKeySequence;
class QWidget;

namespace lendlist {

// What the accessible interfaces of the program's widgets have in common.

// What a control that a pointer cannot reach tells assistive technology: one covered by another
// control is not showing, one behind a modal window is not sensitive.
void markUnreachable(const QWidget* control, QAccessible::State& state);

// The key binding of a shortcut as AT-SPI spells it: "<Alt>n".
QString atSpiKeyBinding(const QKeySequence& keys);

// The keys of the buttons in a window or panel that a pointer could click now, as a screen
// reader reads them when the window or panel opens: "New Alt+N, Delete Alt+D, Edit Alt+E".
// Buttons never take the keyboard focus, so this is where their keys are heard.
QString buttonKeys(const QWidget* parent);

// The children of a window or panel that assistive technology sees: every child widget but
// windows and the skin's pictures, which only decorate.
QList<QWidget*> shownChildren(const QWidget* parent);

// An object of its own with no widget behind it and nothing inside: an entry of the list, a line
// of the skin's lettering.
class LeafAccessible : public QAccessibleInterface {
public:
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

} // namespace lendlist
