/*
 * Exposes a skinned top-level window to assistive technology. Its children are the window's shown
 * lines of lettering first, then its shown child widgets, so child(), childCount() and
 * indexOfChild() number texts from 0 and widgets after them. Text children are made when first
 * asked for, and their registered ids are kept in mTexts until this interface is destroyed.
 * Commands come from the window's QActions, matched by their text, and the description falls back
 * to the focus entry and button keys when none is set.
 */
#include "skin_window_accessible.h"

#include "accessible_shared.h"
#include "entry_list_view.h"
#include "hover_button.h"
#include "reachable.h"
#include "screen_pixels.h"
#include "shown_text_accessible.h"

#include "store/entry_list.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace lendlist {

SkinWindowAccessible::SkinWindowAccessible(QWidget* window)
    : QAccessibleWidget(window,
                        qobject_cast<QDialog*>(window) ? QAccessible::Dialog : QAccessible::Window)
{
}

SkinWindowAccessible::~SkinWindowAccessible()
{
    // The registered text interfaces belong to this window's interface and go with it.
    for (const QAccessible::Id text : mTexts)
        QAccessible::deleteAccessibleInterface(text);
}

QRect SkinWindowAccessible::rect() const { return screenRect(widget()); }

QString SkinWindowAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
        const QString entry = focusEntry();
        const QString keys = buttonKeys(widget());
        // With entry "N, D" and keys "K" the description reads "N, D. K"; without a focus entry it
        // is just the keys.
        return entry.isEmpty() ? keys : entry + QLatin1String(". ") + keys;
    }
    return QAccessibleWidget::text(kind);
}

int SkinWindowAccessible::childCount() const
{
    return static_cast<int>(shownTexts(widget()).size() + shownChildren(widget()).size());
}

QAccessibleInterface* SkinWindowAccessible::child(int index) const
{
    const int texts = static_cast<int>(shownTexts(widget()).size());
    if (index >= 0 && index < texts) {
        // Creates every missing text up to the index, so each ShownTextAccessible's position
        // matches its slot in mTexts; a repeat call returns the same interface.
        while (static_cast<int>(mTexts.size()) <= index)
            mTexts.push_back(QAccessible::registerAccessibleInterface(
                new ShownTextAccessible(widget(), static_cast<int>(mTexts.size()))));
        return QAccessible::accessibleInterface(mTexts[index]);
    }
    const QList<QWidget*> children = shownChildren(widget());
    // With 3 texts, index 4 is the second shown child; any index out of range gives null.
    return index >= texts && index - texts < children.size()
               ? QAccessible::queryAccessibleInterface(children.at(index - texts))
               : nullptr;
}

int SkinWindowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // A text child is recognised by its type and counts here only if its parent is this interface
    // and it is still valid.
    if (const auto* text = dynamic_cast<const ShownTextAccessible*>(child))
        return text->parent() == this && text->isValid() ? text->index() : -1;
    const int index =
        child ? static_cast<int>(shownChildren(widget()).indexOf(child->object())) : -1;
    return index < 0 ? -1 : static_cast<int>(shownTexts(widget()).size()) + index;
}

QAccessibleInterface* SkinWindowAccessible::childAt(int x, int y) const
{
    // The point arrives in screen pixels and is converted before it is mapped into window
    // coordinates.
    QWidget* hit =
        widget()->childAt(widget()->mapFromGlobal(fromScreenPixels(widget(), QPoint(x, y))));
    // Up to the control itself (the list, not its viewport), past panels.
    while (hit && !isControl(hit))
        hit = hit->parentWidget();
    // A hit on the window itself, or on nothing, yields no child.
    return hit && hit != widget() ? QAccessible::queryAccessibleInterface(hit) : nullptr;
}

QStringList SkinWindowAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    for (const QAction* action : widget()->actions())
        names.append(action->text());
    return names;
}

QString SkinWindowAccessible::localizedActionDescription(const QString& name) const
{
    const QAction* action = windowAction(name);
    return action ? action->toolTip() : QAccessibleWidget::localizedActionDescription(name);
}

QStringList SkinWindowAccessible::keyBindingsForAction(const QString& name) const
{
    const QAction* action = windowAction(name);
    return action ? QStringList(atSpiKeyBinding(action->shortcut()))
                  : QAccessibleWidget::keyBindingsForAction(name);
}

void SkinWindowAccessible::doAction(const QString& name)
{
    if (QAction* action = windowAction(name))
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    else
        QAccessibleWidget::doAction(name);
}

QString SkinWindowAccessible::focusEntry() const
{
    const QWidget* focus = widget()->focusWidget();
    // Only while nothing, or the window itself, holds focus; a focused control speaks for itself.
    if (focus && focus != widget())
        return {};
    auto* view = widget()->findChild<EntryListView*>();
    if (!view || !view->isVisible() || isCovered(view) || !view->entryList() ||
        view->entryList()->focusIndex() < 0)
        return {};
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QAccessibleInterface* entry = list ? list->child(view->entryList()->focusIndex()) : nullptr;
    return entry ? entry->text(QAccessible::Name) + QLatin1String(", ") +
                       entry->text(QAccessible::Description)
                 : QString();
}

QAction* SkinWindowAccessible::windowAction(const QString& name) const
{
    const QList<QAction*> actions = widget()->actions();
    const auto it = std::find_if(actions.begin(), actions.end(),
                                 [&name](const QAction* action) { return action->text() == name; });
    // The first action with that text wins, so of duplicate texts only the first is reached.
    return it == actions.end() ? nullptr : *it;
}

bool SkinWindowAccessible::isControl(const QWidget* widget)
{
    // A window counts as a control, so the climb in childAt stops at the window at the latest.
    return qobject_cast<const HoverButton*>(widget) || qobject_cast<const EntryListView*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || widget->isWindow();
}

} // namespace lendlist
