#include "accessible_widgets.h"

#include "entry_list_view.h"
#include "entry_text.h"
#include "hover_button.h"
#include "reachable.h"
#include "skin_picture.h"

#include "store/entry_line.h"
#include "store/entry_list.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>

#include <algorithm>
#include <unordered_map>
#include <vector>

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

// One entry of the list, by its position: the same object names the same position whichever
// rows are on screen. It reads as the entry without the padding, "Drill, Anna".
class EntryItemAccessible : public LeafAccessible {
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

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        const lendlist::EntryFields fields =
            lendlist::splitEntryLine(mView->entryList()->lineAt(mPosition));
        const QString object = entryTextToQString(fields.object).trimmed();
        const QString name = entryTextToQString(fields.name).trimmed();
        return name.isEmpty() ? object : object + QLatin1String(", ") + name;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = mView->rowRect(mPosition - mView->topPosition());
        return QRect(mView->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (isValid()) {
            const lendlist::EntryList& list = *mView->entryList();
            state.selected = list.isSelected(mPosition);
            state.focused = mView->hasFocus() && list.focusIndex() == mPosition;
            const int row = mPosition - mView->topPosition();
            state.offscreen = row < 0 || row >= mView->shownEntries();
            markUnreachable(mView, state);
        }
        return state;
    }

    const EntryListView* view() const { return mView; }
    int position() const { return mPosition; }

private:
    QPointer<EntryListView> mView;
    int mPosition;
};

// The view as a list with an item for every entry. Items are made only when asked for, and kept
// by position as long as the list's interface lives, so that a long list costs nothing until
// assistive technology walks it, and an item keeps its identity.
class EntryListAccessible : public QAccessibleWidget {
public:
    explicit EntryListAccessible(EntryListView* view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~EntryListAccessible() override
    {
        for (const auto& item : mItems)
            QAccessible::deleteAccessibleInterface(item.second);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        markUnreachable(widget(), state);
        return state;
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
        if (item == mItems.end())
            item = mItems
                       .emplace(index, QAccessible::registerAccessibleInterface(
                                           new EntryItemAccessible(view(), index)))
                       .first;
        return QAccessible::accessibleInterface(item->second);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // An item knows its own position: no search through the items made so far.
        const auto* item = dynamic_cast<const EntryItemAccessible*>(child);
        if (!item || item->view() != view() || item->position() >= childCount())
            return -1;
        return item->position();
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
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

private:
    EntryListView* view() const { return static_cast<EntryListView*>(widget()); }

    mutable std::unordered_map<int, QAccessible::Id> mItems;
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
        return mWindow ? QRect(mWindow->mapToGlobal(place.topLeft()), place.size()) : QRect();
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
        QWidget* hit = widget()->childAt(widget()->mapFromGlobal(QPoint(x, y)));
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
    // Asked first with the most derived class name: a window of the program's own class.
    auto* widget = static_cast<QWidget*>(object);
    if (isSkinWindow(widget) && className == QLatin1String(object->metaObject()->className()))
        return new SkinWindowAccessible(widget);
    // A plain widget right in a skinned window is one of its panels.
    if (className == QLatin1String("QWidget") &&
        object->metaObject() == &QWidget::staticMetaObject && widget->parentWidget() &&
        isSkinWindow(widget->parentWidget()))
        return new SkinPanelAccessible(widget);
    if (className == QLatin1String("HoverButton"))
        return new HoverButtonAccessible(static_cast<HoverButton*>(object));
    if (className == QLatin1String("EntryListView"))
        return new EntryListAccessible(static_cast<EntryListView*>(object));
    return nullptr;
}

} // namespace

void installAccessibleWidgets()
{
    static const bool installed = (QAccessible::installFactory(accessibleWidget), true);
    Q_UNUSED(installed);
}

void setShownTexts(QWidget* window, const QList<ShownText>& texts)
{
    window->setProperty(kShownTexts, QVariant::fromValue(texts));
}
