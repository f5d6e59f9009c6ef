/*
 * Paints a black viewport, then hands each visible row to the draw handler; without a list or a
 * handler it stays black.
 */
#include "entry_list_view.h"

#include "store/entry_list.h"

#include <QPainter>

EntryListView::EntryListView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
}

void EntryListView::setEntryList(lendlist::EntryList* list)
{
    mList = list;
    viewport()->update();
}

void EntryListView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::black);
    if (!mList || !mDrawItem)
        return;
    // Row 3 spans y 48 to 63; rows starting below the viewport are skipped.
    constexpr int kRowHeight = 16;
    for (int row = 0; row < mList->count() && row * kRowHeight < viewport()->height(); ++row)
        mDrawItem(painter, row, QRect(0, row * kRowHeight, viewport()->width(), kRowHeight));
}
