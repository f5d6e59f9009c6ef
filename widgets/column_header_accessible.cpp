/*
 * Describes the list's column heading to assistive technology. It holds only a guarded pointer to
 * the view and reports nothing once the view is gone.
 */
#include "column_header_accessible.h"

#include "entry_list_view.h"
#include "screen_pixels.h"

#include <QWindow>

namespace lendlist {

ColumnHeaderAccessible::ColumnHeaderAccessible(EntryListView* view)
    : mView(view)
{
}

// Becomes false once the view is destroyed, because the QPointer then reads null.
bool ColumnHeaderAccessible::isValid() const { return mView; }

QWindow* ColumnHeaderAccessible::window() const
{
    return mView ? mView->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ColumnHeaderAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(mView.data());
}

QAccessible::Role ColumnHeaderAccessible::role() const { return QAccessible::ColumnHeader; }

QString ColumnHeaderAccessible::text(QAccessible::Text kind) const
{
    return kind == QAccessible::Name ? QString::fromLatin1(kColumnHeading) : QString();
}

// Ignored: the heading is fixed.
void ColumnHeaderAccessible::setText(QAccessible::Text, const QString&) {}

QRect ColumnHeaderAccessible::rect() const
{
    if (!mView)
        return {};
    // The heading is painted one row height above the view's own top, so the strip has a negative
    // y in view coordinates before it is mapped to the screen.
    const QRect strip(0, -EntryListView::kRowHeight, mView->width(), EntryListView::kRowHeight);
    return toScreenPixels(mView, QRect(mView->mapToGlobal(strip.topLeft()), strip.size()));
}

QAccessible::State ColumnHeaderAccessible::state() const
{
    QAccessible::State state;
    state.readOnly = true;
    // Hidden whenever the view is gone or not shown.
    state.invisible = !mView || !mView->isVisible();
    return state;
}

} // namespace lendlist
