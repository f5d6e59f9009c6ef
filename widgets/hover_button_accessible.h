#pragma once

#include <QAccessibleWidget>

namespace lendlist {

class HoverButton;

// To assistive technology a hover button is what it looks like: a push button, named by its
// accessible name, whose press action is a click, with the button's key as its key binding.
class HoverButtonAccessible : public QAccessibleWidget {
public:
    explicit HoverButtonAccessible(HoverButton* button);

    // A button with a web address (the dynamic property "address") is a link to it, which it
    // tells as its description.
    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    QStringList keyBindingsForAction(const QString& action) const override;
    QRect rect() const override;
    QString address() const;

    // The click is queued, so that the call returns at once: a command may run a modal loop (the
    // about window, an error box) or end the program, and the assistive technology that called
    // would wait for it all that time. Only where a pointer could click it now. Qt's bridge
    // answers every press of a listed action with success, as doAction() has no result to give
    // it; withdrawing the action where the button is out of reach would cost its key binding
    // and fail the call as an unknown object. A client learns that a press does nothing from
    // the states above instead: not showing, or not sensitive.
    void doAction(const QString& action) override;
};

} // namespace lendlist
