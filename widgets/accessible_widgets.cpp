#include "accessible_widgets.h"

#include "entry_field.h"
#include "entry_list_view.h"
#include "entry_text.h"
#include "hover_button.h"
#include "list_changes.h"
#include "message_box_accessible.h"
#include "reachable.h"
#include "screen_pixels.h"
#include "skin_picture.h"

#include "store/entry_line.h"
#include "store/entry_list.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <map>
#include <vector>

namespace lendlist {

namespace {

// What a control that a pointer cannot reach tells assistive technology: one covered by another
// control is not showing, one behind a modal window is not sensitive.
void markUnreachable(const QWidget* control, QAccessible::State& state)
{
    if (isCovered(control))
        state.invisible = true;
    if (isBehindModalWindow(control))
        state.disabled = true;
}

// The key binding of a shortcut as AT-SPI spells it: "<Alt>n".
QString atSpiKeyBinding(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return {};
    const QKeyCombination key = keys[0];
    QString binding;
    if (key.keyboardModifiers() & Qt::ControlModifier)
        binding += QLatin1String("<Control>");
    if (key.keyboardModifiers() & Qt::AltModifier)
        binding += QLatin1String("<Alt>");
    if (key.keyboardModifiers() & Qt::ShiftModifier)
        binding += QLatin1String("<Shift>");
    return binding + QKeySequence(key.key()).toString(QKeySequence::PortableText).toLower();
}

// The keys of the buttons in a window or panel that a pointer could click now, as a screen
// reader reads them when the window or panel opens: "New Alt+N, Delete Alt+D, Edit Alt+E".
// Buttons never take the keyboard focus, so this is where their keys are heard.
QString buttonKeys(const QWidget* parent)
{
    QStringList keys;
    for (const HoverButton* button : parent->findChildren<HoverButton*>()) {
        if (button->window() != parent->window() || button->shortcut().isEmpty() ||
            !button->isVisible() || isCovered(button))
            continue;
        keys.append(button->accessibleName() + u' ' +
                    button->shortcut().toString(QKeySequence::NativeText));
    }
    return keys.join(QLatin1String(", "));
}

// An object of its own with no widget behind it and nothing inside: an entry of the list, a line
// of the skin's lettering.
class LeafAccessible : public QAccessibleInterface {
public:
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// To assistive technology a hover button is what it looks like: a push button, named by its
// accessible name, whose press action is a click, with the button's key as its key binding.
class HoverButtonAccessible : public QAccessibleWidget {
public:
    explicit HoverButtonAccessible(HoverButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    // A button with a web address (the dynamic property "address") is a link to it, which it
    // tells as its description.
    QAccessible::Role role() const override
    {
        return address().isEmpty() ? QAccessible::Button : QAccessible::Link;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description && !address().isEmpty())
            return address();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        markUnreachable(widget(), state);
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        const QString binding =
            atSpiKeyBinding(static_cast<const HoverButton*>(widget())->shortcut());
        if (action != pressAction() || binding.isEmpty())
            return QAccessibleWidget::keyBindingsForAction(action);
        return {binding};
    }

    QRect rect() const override { return screenRect(widget()); }

    QString address() const { return widget()->property("address").toString(); }

    // The click is queued, so that the call returns at once: a command may run a modal loop (the
    // about window, an error box) or end the program, and the assistive technology that called
    // would wait for it all that time. Only where a pointer could click it now. Qt's bridge
    // answers every press of a listed action with success, as doAction() has no result to give
    // it; withdrawing the action where the button is out of reach would cost its key binding
    // and fail the call as an unknown object. A client learns that a press does nothing from
    // the states above instead: not showing, or not sensitive.
    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        auto* button = static_cast<HoverButton*>(widget());
        if (isReachable(button))
            QMetaObject::invokeMethod(
                button, [button] { emit button->clicked(); }, Qt::QueuedConnection);
    }
};

// The heading painted above the rows, OBJECT/NAME: the list's one column header. It is no child
// of the list (whose children are its entries) but what each entry names as its column's
// header, and it lies in the strip above the rows.
class ColumnHeaderAccessible : public LeafAccessible {
public:
    explicit ColumnHeaderAccessible(EntryListView* view)
        : mView(view)
    {
    }

    bool isValid() const override { return mView; }
    QWindow* window() const override { return mView ? mView->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(mView.data());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? QString::fromLatin1(kColumnHeading) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!mView)
            return {};
        const QRect strip(0, -EntryListView::kRowHeight, mView->width(), EntryListView::kRowHeight);
        return toScreenPixels(mView, QRect(mView->mapToGlobal(strip.topLeft()), strip.size()));
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !mView || !mView->isVisible();
        return state;
    }

    static constexpr char kColumnHeading[] = "OBJECT/NAME";

private:
    QPointer<EntryListView> mView;
};

QAccessibleInterface* columnHeaderOf(QAccessibleInterface* list);

// One entry of the list: the same object stands for the same entry whichever rows are on screen
// and whatever is added or deleted around it (the list moves it along, see moveEntryItems()), so
// that the entry taking a deleted focus entry's row is another object, news to a screen reader.
// It reads as the entry without the padding, "Drill, Anna". It is a cell of the list's one
// column, and has two actions: toggle, which toggles its selection as a click does (only where
// a pointer could click it), and set focus (also grabFocus()), which makes it the focus entry
// with the keyboard focus in the list, as the keys do (not behind a modal window).
class EntryItemAccessible : public LeafAccessible,
                            public QAccessibleActionInterface,
                            public QAccessibleTableCellInterface {
public:
    EntryItemAccessible(EntryListView* view, int position)
        : mView(view)
        , mPosition(position)
    {
    }

    bool isValid() const override
    {
        return mView && mView->entryList() && mPosition < mView->entryList()->count();
    }
    QWindow* window() const override { return mView ? mView->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(mView.data());
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    // Its description tells whether it is selected, and for the focus entry what the list's last
    // change did besides (EntryListView::changeNote()): Orca says "not selected" only for an
    // item of a container with a selection interface, which Qt's bridge does not offer.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description && isValid()) {
            const EntryList& list = *mView->entryList();
            QString description =
                list.isSelected(mPosition)
                    ? QCoreApplication::translate("EntryListView", "selected")
                    : QCoreApplication::translate("EntryListView", "not selected");
            if (list.focusIndex() == mPosition && !mView->changeNote().isEmpty())
                description += QLatin1String(", ") + mView->changeNote();
            return description;
        }
        if (kind != QAccessible::Name || !isValid())
            return {};
        const EntryFields fields = splitEntryLine(mView->entryList()->lineAt(mPosition));
        const QString object = entryTextToQString(fields.object).trimmed();
        const QString name = entryTextToQString(fields.name).trimmed();
        return name.isEmpty() ? object : object + QLatin1String(", ") + name;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = mView->rowRect(mPosition - mView->topPosition());
        return toScreenPixels(mView,
                              QRect(mView->viewport()->mapToGlobal(row.topLeft()), row.size()));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (isValid()) {
            const EntryList& list = *mView->entryList();
            state.selected = list.isSelected(mPosition);
            state.focused = mView->hasFocus() && list.focusIndex() == mPosition;
            const int row = mPosition - mView->topPosition();
            state.offscreen = row < 0 || row >= mView->shownEntries();
            markUnreachable(mView, state);
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {toggleAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override
    {
        if (!isValid())
            return;
        if (action == toggleAction() && isReachable(mView))
            mView->toggleEntry(mPosition);
        else if (action == setFocusAction() && mView->isVisible() && mView->isEnabled() &&
                 !isBehindModalWindow(mView))
            mView->makeFocusEntry(mPosition);
    }

    bool isSelected() const override
    {
        return isValid() && mView->entryList()->isSelected(mPosition);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QAccessibleInterface* header = columnHeaderOf(parent());
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return mPosition; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    const EntryListView* view() const { return mView; }
    int position() const { return mPosition; }
    void setPosition(int position) { mPosition = position; }

private:
    QPointer<EntryListView> mView;
    int mPosition;
};

// The view as a list with an item for every entry, and as a table of one column with a row per
// entry, so that assistive technology learns the number of entries, and which are selected,
// without walking them; it selects and unselects rows as clicks would. Items are made only when
// asked for, and kept as long as their entry is in the list, so that a long list costs nothing
// until assistive technology walks it, and an item keeps its identity: the view tells the list's
// changes (moveEntryItems()), which move the items along with their entries and drop those of
// removed entries.
class EntryListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit EntryListAccessible(EntryListView* view)
        : QAccessibleWidget(view, QAccessible::Table)
    {
    }
    ~EntryListAccessible() override
    {
        for (const auto& item : mItems)
            QAccessible::deleteAccessibleInterface(item.second);
        if (mHeader)
            QAccessible::deleteAccessibleInterface(mHeader);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = true;
        markUnreachable(widget(), state);
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override
    {
        return view()->entryList() ? view()->entryList()->count() : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto item = mItems.find(index);
        if (item == mItems.end()) {
            if (mItems.empty())
                view()->followEntries();
            item = mItems
                       .emplace(index, QAccessible::registerAccessibleInterface(
                                           new EntryItemAccessible(view(), index)))
                       .first;
        }
        return QAccessible::accessibleInterface(item->second);
    }

    // Each item goes with its entry to the entry's new position, and goes away with it: the
    // positions of the entries that stayed, in order, are those after the change that are not
    // added ones. After a change not known entry by entry (a whole new list), all go.
    void moveItems(const ListChanges& changes)
    {
        std::map<int, QAccessible::Id> moved;
        if (changes.known) {
            auto removed = changes.removed.begin();
            auto added = changes.added.begin();
            int removedBefore = 0;
            int addedBefore = 0;
            for (const auto& [old, id] : mItems) {
                while (removed != changes.removed.end() && *removed < old) {
                    ++removed;
                    ++removedBefore;
                }
                if (removed != changes.removed.end() && *removed == old) {
                    QAccessible::deleteAccessibleInterface(id);
                    continue;
                }
                const int kept = old - removedBefore;
                while (added != changes.added.end() && *added <= kept + addedBefore) {
                    ++added;
                    ++addedBefore;
                }
                const int now = kept + addedBefore;
                if (auto* item =
                        static_cast<EntryItemAccessible*>(QAccessible::accessibleInterface(id))) {
                    item->setPosition(now);
                    moved.emplace(now, id);
                }
            }
        } else {
            for (const auto& item : mItems)
                QAccessible::deleteAccessibleInterface(item.second);
        }
        mItems = std::move(moved);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // An item knows its own position: no search through the items made so far.
        const auto* item = dynamic_cast<const EntryItemAccessible*>(child);
        if (!item || item->view() != view() || item->position() >= childCount())
            return -1;
        return item->position();
    }

    QRect rect() const override { return screenRect(widget()); }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint point =
            view()->viewport()->mapFromGlobal(fromScreenPixels(widget(), QPoint(x, y)));
        for (int row = 0; row < view()->shownEntries(); ++row)
            if (view()->rowRect(row).contains(point))
                return child(view()->topPosition() + row);
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const int focus = view()->entryList() ? view()->entryList()->focusIndex() : -1;
        if (!view()->hasFocus() || focus < 0)
            return nullptr;
        return child(focus);
    }

    QAccessibleInterface* columnHeader() const
    {
        if (!mHeader)
            mHeader = QAccessible::registerAccessibleInterface(new ColumnHeaderAccessible(view()));
        return QAccessible::accessibleInterface(mHeader);
    }

    // The table: one column, a row per entry.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const int row : selectedRows())
            cells.append(child(row));
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return column == 0 ? QString::fromLatin1(ColumnHeaderAccessible::kColumnHeading)
                           : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return childCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        const EntryList* list = view()->entryList();
        if (!list)
            return {};
        const std::vector<int> positions = list->selectedPositions();
        return QList<int>(positions.begin(), positions.end());
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        const EntryList* list = view()->entryList();
        return list && row >= 0 && row < list->count() && list->isSelected(row);
    }
    // Selecting a row that is not selected, or unselecting one that is, is a click on it: it
    // toggles the entry and makes it the focus entry, and only where a pointer could click.
    bool selectRow(int row) override { return setRowSelected(row, true); }
    bool unselectRow(int row) override { return setRowSelected(row, false); }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    EntryListView* view() const { return static_cast<EntryListView*>(widget()); }

    bool setRowSelected(int row, bool selected)
    {
        const EntryList* list = view()->entryList();
        if (!list || row < 0 || row >= list->count() || !isReachable(view()))
            return false;
        if (list->isSelected(row) != selected)
            view()->toggleEntry(row);
        return true;
    }

    // The items made so far, by their entries' positions.
    mutable std::map<int, QAccessible::Id> mItems;
    mutable QAccessible::Id mHeader = 0;
};

QAccessibleInterface* columnHeaderOf(QAccessibleInterface* list)
{
    auto* entries = dynamic_cast<EntryListAccessible*>(list);
    return entries ? entries->columnHeader() : nullptr;
}

} // namespace

void moveEntryItems(EntryListView* view, const ListChanges& changes)
{
    if (auto* entries =
            dynamic_cast<EntryListAccessible*>(QAccessible::queryAccessibleInterface(view)))
        entries->moveItems(changes);
}

namespace {

QString fieldDescription(const EntryField* field)
{
    QString description =
        QCoreApplication::translate("EntryField", "At most %1 characters").arg(field->maxLength());
    const QString keys = field->parentWidget() ? buttonKeys(field->parentWidget()) : QString();
    return keys.isEmpty() ? description : description + QLatin1String(". ") + keys;
}

// An entry field: editable text whose text assistive technology reads and changes, as Qt's own
// line edit tells it, but whose changes all go through QLineEdit::setText(), and so through the
// field's filter (entry_field.h), and which behind a modal window is not sensitive.
class EntryFieldAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    explicit EntryFieldAccessible(EntryField* field)
        : QAccessibleWidget(field, QAccessible::EditableText)
    {
    }

    QRect rect() const override { return screenRect(widget()); }

    // Its description tells how much it takes and the keys of the buttons beside it (confirm,
    // go back), which a screen reader would not hear otherwise as the editor opens on it.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return field()->text();
        if (kind == QAccessible::Description && field()->accessibleDescription().isEmpty())
            return fieldDescription(field());
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (kind == QAccessible::Value)
            setOutsideText(text);
        else
            QAccessibleWidget::setText(kind, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !field()->isReadOnly();
        state.selectableText = true;
        markUnreachable(widget(), state);
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && field()->hasSelectedText()) {
            *startOffset = field()->selectionStart();
            *endOffset = *startOffset + static_cast<int>(field()->selectedText().size());
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override { field()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return field()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(field()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect box = field()->characterBox(offset);
        return box.isNull() ? QRect()
                            : toScreenPixels(
                                  widget(), QRect(field()->mapToGlobal(box.topLeft()), box.size()));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return field()->cursorPositionAt(field()->mapFromGlobal(fromScreenPixels(widget(), point)));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // The editable text: each change is the whole new text, set from outside.
    void deleteText(int startOffset, int endOffset) override
    {
        setOutsideText(field()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString& text) override
    {
        setOutsideText(field()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        setOutsideText(field()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    EntryField* field() const { return static_cast<EntryField*>(widget()); }
    void setOutsideText(const QString& text) { field()->QLineEdit::setText(text); }
};

// The children of a window or panel that assistive technology sees: every child widget but
// windows and the skin's pictures, which only decorate.
QList<QWidget*> shownChildren(const QWidget* parent)
{
    QList<QWidget*> children;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && !qobject_cast<SkinPicture*>(widget))
            children.append(widget);
    }
    return children;
}

// A panel of a skinned window: a grouping of controls, named by its accessible name.
class SkinPanelAccessible : public QAccessibleWidget {
public:
    explicit SkinPanelAccessible(QWidget* panel)
        : QAccessibleWidget(panel, QAccessible::Grouping)
    {
    }

    QRect rect() const override { return screenRect(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return buttonKeys(widget());
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return static_cast<int>(shownChildren(widget()).size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = shownChildren(widget());
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children.at(index))
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->object())
            return -1;
        return static_cast<int>(shownChildren(widget()).indexOf(child->object()));
    }
};

// The lines of lettering the window's picture shows (setShownTexts()).
constexpr char kShownTexts[] = "shownTexts";
QList<ShownText> shownTexts(const QWidget* window)
{
    return window->property(kShownTexts).value<QList<ShownText>>();
}

// A line of lettering on a window's picture, by its place in the window's list, as static text
// whose text is readable through the text interface too. It can be neither selected nor edited.
class ShownTextAccessible : public LeafAccessible, public QAccessibleTextInterface {
public:
    ShownTextAccessible(QWidget* window, int index)
        : mWindow(window)
        , mIndex(index)
    {
    }

    bool isValid() const override { return mWindow && mIndex < shownTexts(mWindow).size(); }
    QWindow* window() const override { return mWindow ? mWindow->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(mWindow.data());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? shown().text : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const QRect place = shown().place;
        return mWindow ? toScreenPixels(mWindow,
                                        QRect(mWindow->mapToGlobal(place.topLeft()), place.size()))
                       : QRect();
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !mWindow || !mWindow->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : nullptr;
    }

    QString text(int startOffset, int endOffset) const override
    {
        return shown().text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().text.size()); }
    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    int index() const { return mIndex; }

private:
    ShownText shown() const { return isValid() ? shownTexts(mWindow).at(mIndex) : ShownText(); }

    QPointer<QWidget> mWindow;
    int mIndex;
};

// A skinned top-level window: a window (a dialog for a dialog), whose children are the lines of
// lettering its picture shows and then its controls and panels, and whose control at a point
// is the one a pointer would hit there (the children in their stacking order, not the
// background picture that lies under them all).
class SkinWindowAccessible : public QAccessibleWidget {
public:
    explicit SkinWindowAccessible(QWidget* window)
        : QAccessibleWidget(window, qobject_cast<QDialog*>(window) ? QAccessible::Dialog
                                                                   : QAccessible::Window)
    {
    }
    ~SkinWindowAccessible() override
    {
        for (const QAccessible::Id text : mTexts)
            QAccessible::deleteAccessibleInterface(text);
    }

    QRect rect() const override { return screenRect(widget()); }

    // While the window itself holds the keyboard focus (after the editor closes from a field),
    // its description begins with the list's focus entry, which is what the keys and the edit
    // command act on from there.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            const QString entry = focusEntry();
            const QString keys = buttonKeys(widget());
            return entry.isEmpty() ? keys : entry + QLatin1String(". ") + keys;
        }
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override
    {
        return static_cast<int>(shownTexts(widget()).size() + shownChildren(widget()).size());
    }

    // A line of lettering is made when first asked for, and kept as long as the window's
    // interface, so that it keeps its identity.
    QAccessibleInterface* child(int index) const override
    {
        const int texts = static_cast<int>(shownTexts(widget()).size());
        if (index >= 0 && index < texts) {
            while (static_cast<int>(mTexts.size()) <= index)
                mTexts.push_back(QAccessible::registerAccessibleInterface(
                    new ShownTextAccessible(widget(), static_cast<int>(mTexts.size()))));
            return QAccessible::accessibleInterface(mTexts[index]);
        }
        const QList<QWidget*> children = shownChildren(widget());
        return index >= texts && index - texts < children.size()
                   ? QAccessible::queryAccessibleInterface(children.at(index - texts))
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const auto* text = dynamic_cast<const ShownTextAccessible*>(child))
            return text->parent() == this && text->isValid() ? text->index() : -1;
        const int index =
            child ? static_cast<int>(shownChildren(widget()).indexOf(child->object())) : -1;
        return index < 0 ? -1 : static_cast<int>(shownTexts(widget()).size()) + index;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        QWidget* hit =
            widget()->childAt(widget()->mapFromGlobal(fromScreenPixels(widget(), QPoint(x, y))));
        // Up to the control itself (the list, not its viewport), past panels.
        while (hit && !isControl(hit))
            hit = hit->parentWidget();
        return hit && hit != widget() ? QAccessible::queryAccessibleInterface(hit) : nullptr;
    }

    // The window's own commands (its actions, such as undo), each described and with its key;
    // triggered queued, as a button's press is.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        for (const QAction* action : widget()->actions())
            names.append(action->text());
        return names;
    }
    QString localizedActionDescription(const QString& name) const override
    {
        const QAction* action = windowAction(name);
        return action ? action->toolTip() : QAccessibleWidget::localizedActionDescription(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        const QAction* action = windowAction(name);
        return action ? QStringList(atSpiKeyBinding(action->shortcut()))
                      : QAccessibleWidget::keyBindingsForAction(name);
    }
    void doAction(const QString& name) override
    {
        if (QAction* action = windowAction(name))
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QString focusEntry() const
    {
        const QWidget* focus = widget()->focusWidget();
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

    QAction* windowAction(const QString& name) const
    {
        const QList<QAction*> actions = widget()->actions();
        const auto it =
            std::find_if(actions.begin(), actions.end(),
                         [&name](const QAction* action) { return action->text() == name; });
        return it == actions.end() ? nullptr : *it;
    }

    static bool isControl(const QWidget* widget)
    {
        return qobject_cast<const HoverButton*>(widget) ||
               qobject_cast<const EntryListView*>(widget) ||
               qobject_cast<const QLineEdit*>(widget) || widget->isWindow();
    }

    mutable std::vector<QAccessible::Id> mTexts;
};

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

void setShownTexts(QWidget* window, const QList<ShownText>& texts)
{
    window->setProperty(kShownTexts, QVariant::fromValue(texts));
}

} // namespace lendlist
