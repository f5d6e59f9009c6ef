#include "accessible_widgets.h"

#include "entry_list_view.h"
#include "entry_text.h"
#include "hover_button.h"

#include "store/entry_list.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>

#include <vector>

namespace {

// To assistive technology a hover button is what it looks like: a push button, named by its
// accessible name, whose press action is a click.
class HoverButtonAccessible : public QAccessibleWidget {
public:
    explicit HoverButtonAccessible(HoverButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Only where a pointer could click it: shown, and not behind a modal window.
        auto* button = static_cast<HoverButton*>(widget());
        const QWidget* modal = QApplication::activeModalWidget();
        if (button->isVisible() && button->isEnabled() && (!modal || modal == button->window()))
            emit button->clicked();
    }
};

// One row on screen, counted from the top row: it names whatever entry is shown there now.
class EntryRowAccessible : public QAccessibleInterface {
public:
    EntryRowAccessible(EntryListView* view, int row)
        : mView(view)
        , mRow(row)
    {
    }

    bool isValid() const override { return mView && mRow < mView->shownEntries(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return mView ? mView->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(mView.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        return entryTextToQString(mView->entryList()->lineAt(position())).trimmed();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = mView->rowRect(mRow);
        return QRect(mView->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (isValid()) {
            const lendlist::EntryList& list = *mView->entryList();
            state.selected = list.isSelected(position());
            state.focused = mView->hasFocus() && list.focusIndex() == position();
        }
        return state;
    }

private:
    int position() const { return mView->topPosition() + mRow; }

    QPointer<EntryListView> mView;
    int mRow;
};

// The view as a list whose items are the rows on screen, so that nothing here grows with the
// number of entries. The row interfaces are made once per row and live as long as this one.
class EntryListAccessible : public QAccessibleWidget {
public:
    explicit EntryListAccessible(EntryListView* view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~EntryListAccessible() override
    {
        for (const QAccessible::Id id : mRows)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return view()->shownEntries(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        while (int(mRows.size()) <= index)
            mRows.push_back(QAccessible::registerAccessibleInterface(
                new EntryRowAccessible(view(), int(mRows.size()))));
        return QAccessible::accessibleInterface(mRows[std::size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t row = 0; row < mRows.size(); ++row)
            if (QAccessible::accessibleInterface(mRows[row]) == child)
                return int(row) < childCount() ? int(row) : -1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
        for (int row = 0; row < childCount(); ++row)
            if (view()->rowRect(row).contains(point))
                return child(row);
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const int focus = view()->entryList() ? view()->entryList()->focusIndex() : -1;
        if (!view()->hasFocus() || focus < 0)
            return nullptr;
        return child(focus - view()->topPosition());
    }

private:
    EntryListView* view() const { return static_cast<EntryListView*>(widget()); }

    mutable std::vector<QAccessible::Id> mRows;
};

QAccessibleInterface* accessibleWidget(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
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
