#include "entry_list_view.h"

#include "assistive_events.h"
#include "cell_text.h"
#include "entry_text.h"
#include "error_boundary.h"
#include "list_changes.h"
#include "skin_colours.h"
#include "skin_scroll_bar_style.h"

#include "store/code_page.h"
#include "store/entry_list.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>

namespace lendlist {

namespace {

std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

EntryListView::EntryListView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , mClock(steadyNow)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
    // Every pixel of the rows area is painted here; presses never reach the window beneath,
    // which would take them for the start of a drag.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_NoMousePropagation);
    // The desktop's own scroll bar would be pale on the dark skin, and differ from desktop to
    // desktop.
    auto* barStyle = new SkinScrollBarStyle;
    barStyle->setParent(this);
    verticalScrollBar()->setStyle(barStyle);
}

void EntryListView::setEntryList(EntryList* list)
{
    // What assistive technology heard of another list, and the items for its entries, are void.
    mAnnouncing = false;
    if (mFollowing)
        emit linesChanged(ListChanges{{}, {}, false});
    mList = list;
    if (mList)
        mList->setChangeNotice([view = QPointer<EntryListView>(this)] {
            if (view)
                view->entriesChanged();
        });
    entriesChanged();
}

int EntryListView::topPosition() const { return verticalScrollBar()->value(); }

int EntryListView::fullRows() const { return std::max(1, contentsRect().height() / kRowHeight); }

int EntryListView::shownEntries() const
{
    const int rows = (contentsRect().height() + kRowHeight - 1) / kRowHeight;
    const int count = mList ? mList->count() : 0;
    return std::clamp(count - topPosition(), 0, rows);
}

QRect EntryListView::rowRect(int row) const
{
    return QRect(0, row * kRowHeight, viewport()->width(), kRowHeight);
}

// The list's changes are told first: a scroll that the change brings about tells the focus entry,
// whose item must stand for its entry by then.
void EntryListView::entriesChanged()
{
    announceListChanges();
    updateScrollBar();
    viewport()->update();
    announceChange();
}

// Also from the scroll bar's and the wheel's own handlers.
void EntryListView::scrollContentsBy(int, int)
{
    viewport()->update();
    withinErrorBoundary([this] { announceChange(); });
}

// Tells assistive technology that the rows show something else now, and where the focus is.
void EntryListView::announceChange()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
    QAccessible::updateAccessibility(&changed);
    announceFocusEntry();
}

// Once for each focus entry while the list keeps the keyboard: a change and the scroll it brings
// about would tell it twice, and a screen reader weighs every event before it speaks.
void EntryListView::announceFocusEntry()
{
    if (!QAccessible::isActive() || !mList || !hasFocus() || mList->focusIndex() < 0)
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* item = list ? list->child(mList->focusIndex()) : nullptr;
    const QAccessible::Id told = item ? QAccessible::uniqueId(item) : 0;
    if (told != 0 && told == mToldFocusItem)
        return;
    mToldFocusItem = told;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(mList->focusIndex());
    QAccessible::updateAccessibility(&focus);
}

// Tells assistive technology which entries a change of the list removed and added, which
// entries kept their place in it but changed their selected state, and then that the list's
// selection changed. Whatever changed the list (a click, a key, a delete, a new entry, a whole
// new list), it is told from the lines and flags before and after it; where the change is not
// one of the list's usual ones (a whole new list), entries are compared by position. The items
// for entries follow the change first. Taken only while assistive technology listens or items
// for entries exist: a change of lines costs a pass over the list, one of flags or the focus
// alone (a key, a click) only a look at the selected entries.
void EntryListView::announceListChanges()
{
    if (!mList || (!QAccessible::isActive() && !mFollowing)) {
        mAnnounced.clear();
        mAnnouncedSelection.clear();
        mAnnouncing = false;
        mChangeNote.clear();
        mAnnouncedFocusLine.reset();
        return;
    }
    if (!mAnnouncing) { // it has just begun to listen: the lines are news to it, no selection
        std::vector<AnnouncedEntry> entries = entriesNow();
        for (AnnouncedEntry& entry : entries)
            entry.selected = false;
        remember(std::move(entries));
    }
    ListChanges changes;
    std::vector<int> flipped;
    bool selectionChanged = false;
    if (mList->lineChanges() == mAnnouncedLines) {
        std::vector<int> selection = mList->selectedPositions();
        std::set_symmetric_difference(mAnnouncedSelection.begin(), mAnnouncedSelection.end(),
                                      selection.begin(), selection.end(),
                                      std::back_inserter(flipped));
        for (const int at : flipped)
            mAnnounced[static_cast<std::size_t>(at)].selected = mList->isSelected(at);
        mAnnouncedSelection = std::move(selection);
    } else {
        changes = compareLines(flipped, selectionChanged);
    }

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    if (!list)
        return;
    // One event per entry, for the changes a user makes; a larger one is told by the row count.
    constexpr std::size_t kMostTold = 500;
    if (changes.removed.size() + changes.added.size() <= kMostTold) {
        for (auto gone = changes.removed.rbegin(); gone != changes.removed.rend(); ++gone)
            sendChildRemoved(list, *gone);
        for (const int at : changes.added)
            sendChildAdded(list, at, list->child(at));
    }
    for (const int at : flipped) {
        QAccessibleInterface* item = list->child(at);
        if (!item)
            continue;
        QAccessible::State selected;
        selected.selected = true;
        QAccessibleStateChangeEvent stateChanged(item, selected);
        QAccessible::updateAccessibility(&stateChanged);
        sendSelectedStateChanged(item, mList->isSelected(at));
    }
    noteChange(changes, flipped);
    if (!flipped.empty() || selectionChanged) {
        QAccessibleEvent within(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&within);
        sendSelectionChanged(list);
    }
    // A new focus entry is heard with its description (the note included) as the focus moves to
    // it; a note about the same focus entry is told as a change of its description.
    const int focus = mList->focusIndex();
    const std::optional<std::size_t> focusLine =
        focus >= 0 && focus < mList->count()
            ? std::optional<std::size_t>(mAnnounced[static_cast<std::size_t>(focus)].line)
            : std::nullopt;
    const bool sameFocusEntry = focusLine == mAnnouncedFocusLine;
    mAnnouncedFocusLine = focusLine;
    if (!mChangeNote.isEmpty() && sameFocusEntry && focusLine && hasFocus())
        if (QAccessibleInterface* item = list->child(focus))
            sendDescriptionChanged(item, item->text(QAccessible::Description));
}

namespace {

QString counted(int count, const char* one, const char* many)
{
    return count == 1 ? QCoreApplication::translate("EntryListView", one)
                      : QCoreApplication::translate("EntryListView", many).arg(count);
}

} // namespace

// Entries deleted or added are counted (an edit, one out and one in, is heard as its entry),
// and so are the entries other than the focus entry whose selection changed (type-to-search
// selects only the entry it finds).
void EntryListView::noteChange(const ListChanges& changes, const std::vector<int>& flipped)
{
    QStringList notes;
    const int removed = static_cast<int>(changes.removed.size());
    const int added = static_cast<int>(changes.added.size());
    if (removed > 0 && added == 0)
        notes.append(counted(removed, QT_TRANSLATE_NOOP("EntryListView", "1 entry deleted"),
                             QT_TRANSLATE_NOOP("EntryListView", "%1 entries deleted")));
    else if (added > 0 && removed == 0)
        notes.append(counted(added, QT_TRANSLATE_NOOP("EntryListView", "1 entry added"),
                             QT_TRANSLATE_NOOP("EntryListView", "%1 entries added")));
    else if (removed > 0 && (removed != 1 || added != 1))
        notes.append(counted(removed, QT_TRANSLATE_NOOP("EntryListView", "1 entry deleted"),
                             QT_TRANSLATE_NOOP("EntryListView", "%1 entries deleted")) +
                     QLatin1String(", ") +
                     counted(added, QT_TRANSLATE_NOOP("EntryListView", "1 entry added"),
                             QT_TRANSLATE_NOOP("EntryListView", "%1 entries added")));
    int othersSelected = 0;
    int othersDeselected = 0;
    for (const int at : flipped)
        if (at != mList->focusIndex())
            ++(mList->isSelected(at) ? othersSelected : othersDeselected);
    if (othersSelected > 0)
        notes.append(counted(othersSelected, QT_TRANSLATE_NOOP("EntryListView", "1 other selected"),
                             QT_TRANSLATE_NOOP("EntryListView", "%1 others selected")));
    if (othersDeselected > 0)
        notes.append(counted(othersDeselected,
                             QT_TRANSLATE_NOOP("EntryListView", "1 other deselected"),
                             QT_TRANSLATE_NOOP("EntryListView", "%1 others deselected")));
    mChangeNote = notes.join(QLatin1String(", "));
}

// The entries now against those last told, after a change of lines: which were removed and
// added (none where that is not known, as after a whole new list), which that stayed changed
// their selected state (`flipped`, positions now), and whether a removed or added one was
// selected. The items for entries follow the change.
ListChanges EntryListView::compareLines(std::vector<int>& flipped, bool& selectionChanged)
{
    std::vector<AnnouncedEntry> now = entriesNow();
    std::vector<std::size_t> before(mAnnounced.size());
    std::transform(mAnnounced.begin(), mAnnounced.end(), before.begin(),
                   [](const AnnouncedEntry& entry) { return entry.line; });
    std::vector<std::size_t> after(now.size());
    std::transform(now.begin(), now.end(), after.begin(),
                   [](const AnnouncedEntry& entry) { return entry.line; });
    // Places are compared only within a generation of the list, or when it was empty.
    ListChanges changes = mList->generation() == mAnnouncedGeneration || before.empty()
                              ? findListChanges(before, after)
                              : ListChanges{{}, {}, false};
    emit linesChanged(changes);
    if (!changes.known)
        changes = ListChanges{};

    // Entries that stayed, old position beside new one; a removed or added selected entry changes
    // the selection too.
    std::size_t old = 0;
    std::size_t position = 0;
    auto removed = changes.removed.begin();
    auto added = changes.added.begin();
    while (old < mAnnounced.size() || position < now.size()) {
        if (removed != changes.removed.end() && *removed == static_cast<int>(old)) {
            selectionChanged |= mAnnounced[old++].selected;
            ++removed;
        } else if (added != changes.added.end() && *added == static_cast<int>(position)) {
            selectionChanged |= now[position++].selected;
            ++added;
        } else if (old < mAnnounced.size() && position < now.size()) {
            if (mAnnounced[old++].selected != now[position].selected)
                flipped.push_back(static_cast<int>(position));
            ++position;
        } else if (old < mAnnounced.size()) { // a list of another length, compared by position
            selectionChanged |= mAnnounced[old++].selected;
        } else {
            if (now[position].selected)
                flipped.push_back(static_cast<int>(position));
            ++position;
        }
    }
    remember(std::move(now));
    return changes;
}

// An entry is known by the id the list gives it, not by its text: comparing the lines
// themselves would cost a cache miss a line, most of the pass at a million entries.
std::vector<EntryListView::AnnouncedEntry> EntryListView::entriesNow() const
{
    std::vector<AnnouncedEntry> entries(static_cast<std::size_t>(mList->count()));
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const int at = static_cast<int>(position);
        entries[position] = {mList->entryIdAt(at), mList->isSelected(at)};
    }
    return entries;
}

void EntryListView::remember(std::vector<AnnouncedEntry> entries)
{
    mAnnounced = std::move(entries);
    mAnnouncedSelection.clear();
    for (std::size_t position = 0; position < mAnnounced.size(); ++position)
        if (mAnnounced[position].selected)
            mAnnouncedSelection.push_back(static_cast<int>(position));
    mAnnouncedLines = mList->lineChanges();
    mAnnouncedGeneration = mList->generation();
    mAnnouncing = true;
}

// From here on the items know their entries' positions; what a client that asks for them now
// sees is where the list stands now.
void EntryListView::followEntries()
{
    mFollowing = true;
    if (!mAnnouncing && mList)
        remember(entriesNow());
}

// The scroll bar shows only while some entries do not fit whole; a partly shown last row does
// not count as fitting. Scrolling is by whole rows.
void EntryListView::updateScrollBar()
{
    const int count = mList ? mList->count() : 0;
    const int rows = fullRows();
    const Qt::ScrollBarPolicy policy =
        count > rows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    verticalScrollBar()->setRange(0, std::max(0, count - rows));
    verticalScrollBar()->setPageStep(rows);
}

void EntryListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void EntryListView::scrollToFocus() { bringIntoView(mList ? mList->focusIndex() : -1); }

void EntryListView::bringIntoView(int position)
{
    if (!mList || position < 0 || position >= mList->count())
        return;
    QScrollBar* bar = verticalScrollBar();
    const int rows = fullRows();
    if (position < bar->value())
        bar->setValue(position);
    else if (position >= bar->value() + rows)
        bar->setValue(position - rows + 1);
}

void EntryListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect area = viewport()->rect();
    const int count = mList ? mList->count() : 0;
    const int focus = mList ? mList->focusIndex() : -1;
    const bool showFocus = hasFocus();

    int y = 0;
    for (int position = topPosition(); position < count && y < area.height();
         ++position, y += kRowHeight) {
        const QRect row(0, y, area.width(), kRowHeight);
        if (!event->region().intersects(row))
            continue;
        drawRow(painter, position, row);
        if (showFocus && position == focus)
            drawFocusRect(painter, row);
    }
    if (y < area.height())
        painter.fillRect(QRect(0, y, area.width(), area.height() - y), Qt::black);
    // An empty list still shows where the focus is: in the first row's place.
    if (showFocus && count == 0)
        drawFocusRect(painter, QRect(0, 0, area.width(), kRowHeight));
}

// A row: red text on black, or black on red while the entry is selected, in character cells
// from two pixels in. The fill under the whole row is the text's opaque background as well.
void EntryListView::drawRow(QPainter& painter, int position, const QRect& row) const
{
    const bool selected = mList->isSelected(position);
    painter.fillRect(row, selected ? kSkinRed : QColor(Qt::black));
    painter.setPen(selected ? QColor(Qt::black) : kSkinRed);
    drawCellText(painter, QPoint(row.left() + 2, row.top()), row.right() + 1,
                 mList->lineViewAt(position));
}

// The dotted focus rectangle: every other pixel along the edge is inverted, in a checkerboard
// that lines up with the view's own pixels, so a dot is white on black and RGB(33, 255, 222) on
// skin red, and drawing it twice would take it away again.
void EntryListView::drawFocusRect(QPainter& painter, const QRect& rect)
{
    QPolygon dots;
    const auto dot = [&dots](int x, int y) {
        if ((x + y) % 2 == 0)
            dots << QPoint(x, y);
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        dot(x, rect.top());
        dot(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        dot(rect.left(), y);
        dot(rect.right(), y);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::white, 0));
    painter.drawPoints(dots);
    painter.restore();
}

int EntryListView::positionAt(const QPoint& point) const
{
    if (!mList || point.y() < 0)
        return -1;
    const int position = topPosition() + point.y() / kRowHeight;
    return position < mList->count() ? position : -1;
}

// Shift and Ctrl make no difference: a press toggles exactly the entry under the pointer.
void EntryListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int position = positionAt(event->position().toPoint());
    if (position >= 0)
        withinErrorBoundary([this, position] { mList->toggleSelection(position); });
}

// The release ends the press taken above; nothing happens on it.
void EntryListView::mouseReleaseEvent(QMouseEvent*) {}

// The second press of a double click is not another toggle: the first press has toggled the
// entry and made it the focus entry, which is what the edit command loads.
void EntryListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        withinErrorBoundary([this] { emit doubleClicked(); });
}

// Assistive technology hears which entry has the focus whenever the list gains it (the window's
// activation, the return from the about window or the editor): the list's own focus event,
// which Qt sends once this handler has run, is told as its focus entry's
// (accessible_widgets.h).
void EntryListView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void EntryListView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    mToldFocusItem = 0;
    viewport()->update();
}

void EntryListView::keyPressEvent(QKeyEvent* event)
{
    withinErrorBoundary([this, event] { takeKey(event); });
}

void EntryListView::takeKey(QKeyEvent* event)
{
    if (!mList) {
        event->ignore();
        return;
    }
    const int count = mList->count();
    const int focus = mList->focusIndex();
    const int page = std::max(1, fullRows() - 1);
    std::optional<int> target;
    switch (event->key()) {
    case Qt::Key_Up:
        target = focus - 1;
        break;
    case Qt::Key_Down:
        target = focus + 1;
        break;
    case Qt::Key_PageUp:
        target = focus - page;
        break;
    case Qt::Key_PageDown:
        target = focus + page;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    case Qt::Key_Space:
        if (count > 0) {
            mList->toggleSelection(focus);
            scrollToFocus();
        }
        break;
    default:
        break;
    }
    if (target) {
        if (count > 0) {
            mList->moveFocus(std::clamp(*target, 0, count - 1));
            scrollToFocus();
        }
        return;
    }

    // Tab moves the keyboard focus even where there is nowhere else to go; Delete and Alt or
    // Meta chords type nothing, whatever text the keyboard layer attaches to them.
    const QString text = event->text();
    const bool typesNothing = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab ||
                              event->key() == Qt::Key_Delete ||
                              (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
    if (text.isEmpty() || typesNothing) {
        if (event->key() != Qt::Key_Space)
            event->ignore();
        return;
    }
    for (const char32_t character : text.toUcs4())
        if (const auto byte = cp1252::fromUnicode(character))
            typeToSearch(static_cast<char>(*byte));
}

void EntryListView::typeToSearch(char character)
{
    const std::chrono::milliseconds now = mClock();
    if (!mLastTyped || now - *mLastTyped >= kSearchPause)
        mSearchText.clear();
    mLastTyped = now;
    if (character == '\b') {
        if (!mSearchText.empty())
            mSearchText.pop_back();
    } else {
        mSearchText += character;
    }

    if (!mSearchText.empty()) {
        if (const std::optional<int> found = mList->findByPrefix(mSearchText)) {
            mList->selectOnly(*found);
            scrollToFocus();
        }
    } else if (mList->count() > 0) {
        mList->moveFocus(0);
        scrollToFocus();
    }
}

void EntryListView::toggleEntry(int position)
{
    if (!mList || position < 0 || position >= mList->count())
        return;
    mList->toggleSelection(position);
    scrollToFocus();
}

void EntryListView::makeFocusEntry(int position)
{
    if (!mList || position < 0 || position >= mList->count())
        return;
    setFocus(Qt::OtherFocusReason);
    mList->moveFocus(position);
    scrollToFocus();
}

} // namespace lendlist
