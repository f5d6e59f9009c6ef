/*
 * Presents a panel as a grouping whose children are only the controls shownChildren() returns, in
 * its order, with its place in screen pixels and, unless a description is set, the buttonKeys()
 * text as its description.
 */
#include "skin_panel_accessible.h"

#include "accessible_shared.h"
#include "screen_pixels.h"

#include <QWidget>

namespace lendlist {

SkinPanelAccessible::SkinPanelAccessible(QWidget* panel)
    : QAccessibleWidget(panel, QAccessible::Grouping)
{
}

QRect SkinPanelAccessible::rect() const { return screenRect(widget()); }

QString SkinPanelAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty())
        return buttonKeys(widget());
    return QAccessibleWidget::text(kind);
}

int SkinPanelAccessible::childCount() const
{
    return static_cast<int>(shownChildren(widget()).size());
}

QAccessibleInterface* SkinPanelAccessible::child(int index) const
{
    const QList<QWidget*> children = shownChildren(widget());
    return index >= 0 && index < children.size()
               ? QAccessible::queryAccessibleInterface(children.at(index))
               : nullptr;
}

int SkinPanelAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // An interface with no object, or a widget not among the shown children, has no index: -1.
    if (!child || !child->object())
        return -1;
    return static_cast<int>(shownChildren(widget()).indexOf(child->object()));
}

} // namespace lendlist
