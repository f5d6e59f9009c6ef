/*
 * Exposes a HoverButton to assistive technology as a button, or as a link when the widget carries
 * an "address" property, with its state passed through markUnreachable() and its place in screen
 * pixels. The press action comes ahead of Qt's own actions, and it clicks only when isReachable()
 * holds.
 */
#include "hover_button_accessible.h"

#include "accessible_shared.h"
#include "hover_button.h"
#include "reachable.h"
#include "screen_pixels.h"

#include <QVariant>
#include <QWidget>

namespace lendlist {

HoverButtonAccessible::HoverButtonAccessible(HoverButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

QAccessible::Role HoverButtonAccessible::role() const
{
    // A missing property reads as an empty string, so only a button given an address is a link.
    return address().isEmpty() ? QAccessible::Button : QAccessible::Link;
}

QString HoverButtonAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Description && !address().isEmpty())
        return address();
    return QAccessibleWidget::text(kind);
}

QAccessible::State HoverButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    markUnreachable(widget(), state);
    return state;
}

QStringList HoverButtonAccessible::actionNames() const
{
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

QStringList HoverButtonAccessible::keyBindingsForAction(const QString& action) const
{
    const QString binding = atSpiKeyBinding(static_cast<const HoverButton*>(widget())->shortcut());
    // When the binding is empty, or the action is not the press, Qt's own bindings are given
    // instead.
    if (action != pressAction() || binding.isEmpty())
        return QAccessibleWidget::keyBindingsForAction(action);
    return {binding};
}

QRect HoverButtonAccessible::rect() const { return screenRect(widget()); }

QString HoverButtonAccessible::address() const { return widget()->property("address").toString(); }

void HoverButtonAccessible::doAction(const QString& action)
{
    if (action != pressAction()) {
        QAccessibleWidget::doAction(action);
        return;
    }
    // The cast holds because the constructor only takes a HoverButton.
    auto* button = static_cast<HoverButton*>(widget());
    if (isReachable(button))
        QMetaObject::invokeMethod(
            button, [button] { emit button->clicked(); }, Qt::QueuedConnection);
}

} // namespace lendlist
