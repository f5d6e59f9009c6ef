#pragma once

#include <QAbstractScrollArea>
#include <functional>

namespace lendlist {
class EntryList;
}

// The view of the entry list: it draws the rows through the window's draw handler and turns
// clicks and keys into entry-list operations. It owns no data.
class EntryListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit EntryListView(QWidget* parent = nullptr);

    void setEntryList(lendlist::EntryList* list);

    // Draws one row: the painter, the row's position in the list, its rectangle.
    using DrawItem = std::function<void(QPainter&, int, const QRect&)>;
    void setDrawItem(DrawItem drawItem) { mDrawItem = std::move(drawItem); }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    lendlist::EntryList* mList = nullptr;
    DrawItem mDrawItem;
};
