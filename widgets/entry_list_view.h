#pragma once

#include "list_changes.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lendlist {

class EntryList;

// The view of the entry list: one 16-pixel row per line, red text on black (black on red while
// the entry is selected), with the dotted focus rectangle on the focus entry while the view holds
// the keyboard focus. It owns no data: clicks and keys become entry-list operations, and the list's
// change notice makes it redraw. Only the visible rows are ever touched, so its cost does not grow
// with the list.
//
// Assistive technology sees a table of one column with an item for every entry, made when asked
// for and standing for its entry while others come and go (entry_list_accessible.h); it hears of
// entries removed and added, of each change of an entry's selected state, whatever made it, and
// of the focus entry whenever the view gains the keyboard focus.
//
// Mouse: a press on an entry toggles it; a double click emits doubleClicked() and leaves the
// flag alone, since its first press has already toggled it. Keys: Space toggles the focus entry,
// the navigation keys move the focus entry, and every typed character feeds a type-to-search.
class EntryListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 16;
    // Characters typed closer together than this extend the search text; later ones start anew.
    static constexpr std::chrono::milliseconds kSearchPause{500};

    explicit EntryListView(QWidget* parent = nullptr);

    // Shows that list and takes over its change notice (the list has one).
    void setEntryList(EntryList* list);

    // The time source of the type-to-search; a steady clock unless a test sets another.
    using Clock = std::function<std::chrono::milliseconds()>;
    void setClock(Clock clock) { mClock = std::move(clock); }

    EntryList* entryList() const { return mList; }
    int topPosition() const;
    // Rows that fit whole into the view's height.
    int fullRows() const;
    // Rows on screen that hold an entry, a partly shown last one included.
    int shownEntries() const;
    // The rectangle of a row on screen, counted from the top row, in the view's coordinates.
    QRect rowRect(int row) const;
    // Scrolls as little as it takes to show that entry's row whole; the focus entry and the
    // selection stay as they are. A position outside the list does nothing.
    void bringIntoView(int position);

    // What assistive technology does to an entry (entry_item_accessible.h): toggle it as a click
    // does, or make it the focus entry with the keyboard focus in the list; either brings it
    // into sight.
    void toggleEntry(int position);
    void makeFocusEntry(int position);
    // Follows the list's changes entry by entry from now on, as it does while assistive
    // technology listens: called when the first item for an entry is made, so that each item
    // keeps standing for its entry whoever asked for it.
    void followEntries();
    // What the last change of the list did besides what its focus entry shows, as assistive
    // technology hears it with the focus entry: "2 entries deleted", "1 other deselected";
    // empty after a change that did no more (a move, a toggle of the focus entry itself).
    QString changeNote() const { return mChangeNote; }

signals:
    void doubleClicked();
    // While it follows the entries (followEntries()), after each change of the list's lines:
    // which entries went and which came, or not `known` (a whole new list, another list).
    void linesChanged(const ListChanges& changes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void entriesChanged();
    void announceChange();
    void announceFocusEntry();
    void announceListChanges();
    void updateScrollBar();
    void scrollToFocus();
    void takeKey(QKeyEvent* event);
    void typeToSearch(char character);
    int positionAt(const QPoint& point) const;
    void drawRow(QPainter& painter, int position, const QRect& row) const;
    static void drawFocusRect(QPainter& painter, const QRect& rect);

    EntryList* mList = nullptr;
    Clock mClock;
    std::string mSearchText;
    std::optional<std::chrono::milliseconds> mLastTyped;
    // Each entry as assistive technology last heard of it (the list's id for it, see entriesNow(),
    // and whether it was selected), in list order, with the positions of the selected ones and
    // the list's count of changes of lines and generation then; kept only while it listens, or
    // while items for entries exist.
    struct AnnouncedEntry {
        std::size_t line = 0;
        bool selected = false;
    };
    std::vector<AnnouncedEntry> entriesNow() const;
    ListChanges compareLines(std::vector<int>& flipped, bool& selectionChanged);
    void remember(std::vector<AnnouncedEntry> entries);
    std::vector<AnnouncedEntry> mAnnounced;
    std::vector<int> mAnnouncedSelection;
    std::uint64_t mAnnouncedLines = 0;
    std::uint64_t mAnnouncedGeneration = 0;
    bool mAnnouncing = false;
    bool mFollowing = false;
    QString mChangeNote;
    QAccessible::Id mToldFocusItem = 0; // the focus entry's item last told while focused
    std::optional<std::size_t> mAnnouncedFocusLine; // the focus entry's line when last told
    void noteChange(const ListChanges& changes, const std::vector<int>& flipped);
};

} // namespace lendlist
