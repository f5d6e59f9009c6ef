/*
 * Shared helpers for the program's accessible interfaces: they turn reachability into state flags
 * and shortcuts into AT-SPI binding text, and collect a window or panel's button keys and visible
 * children.
 */
#include "accessible_shared.h"

#include "hover_button.h"
#include "reachable.h"
#include "skin_picture.h"

#include <QKeySequence>
#include <QStringList>
#include <QWidget>

namespace lendlist {

void markUnreachable(const QWidget* control, QAccessible::State& state)
{
    if (isCovered(control))
        state.invisible = true;
    if (isBehindModalWindow(control))
        state.disabled = true;
}

QString atSpiKeyBinding(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return {};
    // Only the first combination counts: for Alt+N, Ctrl+X the binding is built from Alt+N alone.
    const QKeyCombination key = keys[0];
    QString binding;
    if (key.keyboardModifiers() & Qt::ControlModifier)
        binding += QLatin1String("<Control>");
    if (key.keyboardModifiers() & Qt::AltModifier)
        binding += QLatin1String("<Alt>");
    if (key.keyboardModifiers() & Qt::ShiftModifier)
        binding += QLatin1String("<Shift>");
    // Modifiers come in the fixed order Control, Alt, Shift, then the lowercased key: Ctrl+Shift+D
    // gives "<Control><Shift>d".
    return binding + QKeySequence(key.key()).toString(QKeySequence::PortableText).toLower();
}

QString buttonKeys(const QWidget* parent)
{
    QStringList keys;
    for (const HoverButton* button : parent->findChildren<HoverButton*>()) {
        // findChildren searches all descendants, so buttons of child windows are skipped here, as
        // are buttons without a key, hidden or covered.
        if (button->window() != parent->window() || button->shortcut().isEmpty() ||
            !button->isVisible() || isCovered(button))
            continue;
        keys.append(button->accessibleName() + u' ' +
                    button->shortcut().toString(QKeySequence::NativeText));
    }
    return keys.join(QLatin1String(", "));
}

QList<QWidget*> shownChildren(const QWidget* parent)
{
    QList<QWidget*> children;
    // Only direct children are taken, unlike buttonKeys, which looks through all descendants.
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && !qobject_cast<SkinPicture*>(widget))
            children.append(widget);
    }
    return children;
}

} // namespace lendlist
