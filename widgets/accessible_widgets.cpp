#include "accessible_widgets.h"

#include "entry_field.h"
#include "entry_field_accessible.h"
#include "entry_list_accessible.h"
#include "entry_list_view.h"
#include "hover_button.h"
#include "hover_button_accessible.h"
#include "message_box_accessible.h"
#include "skin_panel_accessible.h"
#include "skin_picture.h"
#include "skin_window_accessible.h"

#include "store/entry_list.h"

#include <QAccessible>

namespace lendlist {

namespace {

// A skinned window: frameless, of the program's own class.
bool isSkinWindow(const QWidget* widget)
{
    return widget->isWindow() && widget->windowFlags().testFlag(Qt::FramelessWindowHint);
}

QAccessibleInterface* accessibleWidget(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (QAccessibleInterface* part = messageBoxAccessible(className, object))
        return part;
    // Asked first with the most derived class name: a window of the program's own class.
    auto* widget = static_cast<QWidget*>(object);
    if (isSkinWindow(widget) && className == QLatin1String(object->metaObject()->className()))
        return new SkinWindowAccessible(widget);
    // A plain widget right in a skinned window is one of its panels.
    if (className == QLatin1String("QWidget") &&
        object->metaObject() == &QWidget::staticMetaObject && widget->parentWidget() &&
        isSkinWindow(widget->parentWidget()))
        return new SkinPanelAccessible(widget);
    if (className == QLatin1String(HoverButton::staticMetaObject.className()))
        return new HoverButtonAccessible(static_cast<HoverButton*>(object));
    if (className == QLatin1String(EntryField::staticMetaObject.className()))
        return new EntryFieldAccessible(static_cast<EntryField*>(object));
    if (className == QLatin1String(EntryListView::staticMetaObject.className()))
        return new EntryListAccessible(static_cast<EntryListView*>(object));
    return nullptr;
}

// Whether an object's events concern nothing that assistive technology finds in the tree: a
// skin picture, or a part of the list view's own making (its viewport, its scroll bar).
bool isOutsideTree(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (!widget)
        return false;
    if (qobject_cast<const SkinPicture*>(widget))
        return true;
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (qobject_cast<const EntryListView*>(parent))
            return true;
    return false;
}

QAccessible::UpdateHandler passedOnTo = nullptr;
void filterEvents(QAccessibleEvent* event);

// An event goes on as it would have without the filter: to the handler there was before, or
// along Qt's own way to the platform, taken with the filter out of the way for it.
void passOn(QAccessibleEvent* event)
{
    if (passedOnTo) {
        passedOnTo(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filterEvents);
}

// Events of objects outside the tree go no further: a client that heard of them would ask for
// objects it cannot reach. The list's own focus goes on as its focus entry's, when it has one:
// that is what the user has reached, and a screen reader told of the list itself would first
// count its entries one by one (Orca does so for every list), which takes seconds for a long
// list.
void filterEvents(QAccessibleEvent* event)
{
    if (isOutsideTree(event->object()) || (!passedOnTo && !QAccessible::isActive()))
        return;
    auto* view = qobject_cast<EntryListView*>(event->object());
    if (view && event->type() == QAccessible::Focus && event->child() < 0 && view->entryList() &&
        view->entryList()->focusIndex() >= 0) {
        QAccessibleEvent entry(view, QAccessible::Focus);
        entry.setChild(view->entryList()->focusIndex());
        passOn(&entry);
        return;
    }
    passOn(event);
}

} // namespace

void installAccessibleWidgets()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleWidget);
        passedOnTo = QAccessible::installUpdateHandler(filterEvents);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace lendlist
