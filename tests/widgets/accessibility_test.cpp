// What assistive technology finds in both windows, read only through QAccessible: the buttons
// with their names and press action, the entry fields, and the entry list with its rows.

#include "about_window/about_window.h"
#include "application.h"
#include "built_in_font.h"
#include "main_window.h"
#include "show_active.h"
#include "window_controls.h"
#include "working_folder.h"

#include "store/entry_line.h"

#include <QAccessible>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

using namespace lendlist;

using lendlist::testing::aboutWindowOf;
using lendlist::testing::showActive;
using lendlist::testing::ui;

namespace {

// The first interface below root (depth first) whose role and name are these.
QAccessibleInterface* findAccessible(QAccessibleInterface* root, QAccessible::Role role,
                                     const QString& name)
{
    if (!root)
        return nullptr;
    if (root->role() == role && root->text(QAccessible::Name) == name)
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = findAccessible(root->child(i), role, name))
            return found;
    return nullptr;
}

QAccessibleInterface* button(QWidget* window, const QString& name)
{
    return findAccessible(QAccessible::queryAccessibleInterface(window), QAccessible::Button, name);
}

// The action only queues the click, so that it returns at once; the click runs with the posted
// events.
void press(QAccessibleInterface* button)
{
    QVERIFY(button);
    QAccessibleActionInterface* actions = button->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::sendPostedEvents();
}

// Walks the tree below the node, checking that each child names the node as its parent and
// its own index in it, and collects the widgets found.
void walkTree(QAccessibleInterface* node, QList<QObject*>& found)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        QVERIFY2(
            child,
            qPrintable(QStringLiteral("child %1 of %2").arg(i).arg(node->text(QAccessible::Name))));
        QCOMPARE(child->parent(), node);
        QCOMPARE(node->indexOfChild(child), i);
        if (child->object())
            found.append(child->object());
        walkTree(child, found);
        if (QTest::currentTestFailed())
            return;
    }
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonsAreNamedButtons_data();
    void buttonsAreNamedButtons();
    void pressActionClicksOnlyWhereAPointerCould();
    void mainWindowOffersUndoAndRedoWithTheirKeys();
    void entryFieldsAreNamedEditableText();
    void entryRowsTellTextSelectionAndFocus();
    void descriptionsTellSelectionTheLastChangeAndTheFieldsLimits();
    void treeHoldsEveryControlAndNoPicture_data();
    void treeHoldsEveryControlAndNoPicture();

private:
    std::unique_ptr<lendlist::testing::WorkingFolder> mFolder;
    std::unique_ptr<MainWindow> mWindow;
};

void AccessibilityTest::initTestCase() { QVERIFY(useBuiltInFont()); }

// Both windows as the program makes them, the main window shown and active, in an empty
// working folder.
void AccessibilityTest::init()
{
    mFolder = std::make_unique<lendlist::testing::WorkingFolder>();
    mWindow = std::make_unique<MainWindow>();
    QVERIFY(showActive(*mWindow));
}

void AccessibilityTest::cleanup()
{
    mWindow.reset(); // and the about window with it
    mFolder.reset();
}

void AccessibilityTest::buttonsAreNamedButtons_data()
{
    QTest::addColumn<bool>("about");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("info") << false << "infoButton"
                          << "About" << QAccessible::Button;
    QTest::newRow("exit") << false << "exitButton"
                          << "Exit" << QAccessible::Button;
    QTest::newRow("new") << false << "newButton"
                         << "New" << QAccessible::Button;
    QTest::newRow("del") << false << "deleteButton"
                         << "Delete" << QAccessible::Button;
    QTest::newRow("edit") << false << "editButton"
                          << "Edit" << QAccessible::Button;
    QTest::newRow("ok") << false << "okButton"
                        << "OK" << QAccessible::Button;
    QTest::newRow("back") << false << "backButton"
                          << "Back" << QAccessible::Button;
    QTest::newRow("about ok") << true << "okButton"
                              << "OK" << QAccessible::Button;
    QTest::newRow("tolvar") << true << "firstAddressButton"
                            << "tolvar.example.org" << QAccessible::Link;
    QTest::newRow("brenmoor") << true << "secondAddressButton"
                              << "brenmoor.example.org" << QAccessible::Link;
}

// Each is found by role and name from its window, and is the control of that name; the two
// addresses are links.
void AccessibilityTest::buttonsAreNamedButtons()
{
    QFETCH(bool, about);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QWidget* window = about ? static_cast<QWidget*>(aboutWindowOf(*mWindow)) : mWindow.get();
    if (about)
        aboutWindowOf(*mWindow)->show();

    QAccessibleInterface* found =
        findAccessible(QAccessible::queryAccessibleInterface(window), role, name);
    QVERIFY2(found, qPrintable(QStringLiteral("no control named ") + name));
    QCOMPARE(found->object(), window->findChild<QWidget*>(control));
    QVERIFY(found->actionInterface());
    QVERIFY(found->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

// Pressing works as a click, queued: New opens the editor once the action has returned, and
// Back closes it again. A button on the hidden editor, one under the open editor, or one behind
// the modal about window does nothing, and tells so in its state.
void AccessibilityTest::pressActionClicksOnlyWhereAPointerCould()
{
    mWindow->entries().addLine(lendlist::buildEntryLine("saw", "Bo"));
    mWindow->entries().toggleSelection(0);
    press(button(mWindow.get(), QStringLiteral("Back")));
    QVERIFY(!ui(*mWindow).editorPanel->isVisible());

    QAccessibleInterface* newButton = button(mWindow.get(), QStringLiteral("New"));
    newButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!ui(*mWindow).editorPanel->isVisible());
    QCoreApplication::sendPostedEvents();
    QVERIFY(ui(*mWindow).editorPanel->isVisible());
    QVERIFY(ui(*mWindow).objectEdit->hasFocus());
    QAccessibleInterface* deleteButton = button(mWindow.get(), QStringLiteral("Delete"));
    QVERIFY(deleteButton->state().invisible);
    press(deleteButton);
    QCOMPARE(mWindow->entries().count(), 1);
    press(button(mWindow.get(), QStringLiteral("Back")));
    QVERIFY(!deleteButton->state().invisible);
    QVERIFY(!ui(*mWindow).editorPanel->isVisible());

    // About shows the modal window in a loop of its own, which the action no longer waits for;
    // the steps, posted after the click, run inside that loop.
    button(mWindow.get(), QStringLiteral("About"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!aboutWindowOf(*mWindow)->isVisible());
    bool ran = false;
    QTimer::singleShot(0, mWindow.get(), [&] {
        struct Closer { // a failed step must not leave the loop running
            AboutWindow* about;
            ~Closer()
            {
                if (about->isVisible())
                    about->reject();
            }
        } closer{aboutWindowOf(*mWindow)};
        QVERIFY(aboutWindowOf(*mWindow)->isVisible());
        QVERIFY(newButton->state().disabled);
        press(newButton);
        QVERIFY(!ui(*mWindow).editorPanel->isVisible());
        press(button(aboutWindowOf(*mWindow), QStringLiteral("OK")));
        ran = !aboutWindowOf(*mWindow)->isVisible();
    });
    QCoreApplication::sendPostedEvents();
    QVERIFY(ran);
    QVERIFY(!aboutWindowOf(*mWindow)->isVisible());

    press(button(mWindow.get(), QStringLiteral("Exit")));
    QVERIFY(!mWindow->isVisible());
}

// The undo history is reached as actions of the window, described with their keys; like a
// press, an action runs after the call has returned.
void AccessibilityTest::mainWindowOffersUndoAndRedoWithTheirKeys()
{
    for (const char* object : {"saw", "axe"})
        mWindow->entries().addLine(lendlist::buildEntryLine(object, "Bo"));
    mWindow->entries().toggleSelection(1);
    mWindow->deleteSelected();
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(mWindow.get())->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QStringLiteral("Undo")));
    QCOMPARE(actions->keyBindingsForAction(QStringLiteral("Undo")),
             QStringList(QStringLiteral("<Control>z")));
    QVERIFY2(actions->localizedActionDescription(QStringLiteral("Undo")).endsWith("(Ctrl+Z)"),
             qPrintable(actions->localizedActionDescription(QStringLiteral("Undo"))));
    QCOMPARE(actions->keyBindingsForAction(QStringLiteral("Redo")),
             QStringList(QStringLiteral("<Control><Shift>z")));

    actions->doAction(QStringLiteral("Undo"));
    QCOMPARE(mWindow->entries().count(), 1);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(mWindow->entries().count(), 2);
    QVERIFY(mWindow->entries().isSelected(1));
    actions->doAction(QStringLiteral("Redo"));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(mWindow->entries().count(), 1);
}

void AccessibilityTest::entryFieldsAreNamedEditableText()
{
    press(button(mWindow.get(), QStringLiteral("New")));
    QTest::keyClicks(ui(*mWindow).objectEdit, QStringLiteral("Ladder"));
    QTest::keyClicks(ui(*mWindow).nameEdit, QStringLiteral("Ann"));

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(mWindow.get());
    QAccessibleInterface* object =
        findAccessible(window, QAccessible::EditableText, QStringLiteral("Object"));
    QAccessibleInterface* name =
        findAccessible(window, QAccessible::EditableText, QStringLiteral("Name"));
    QVERIFY(object);
    QVERIFY(name);
    QCOMPARE(object->object(), ui(*mWindow).objectEdit);
    QCOMPARE(name->object(), ui(*mWindow).nameEdit);
    QCOMPARE(object->text(QAccessible::Value), QStringLiteral("Ladder"));
    QCOMPARE(name->text(QAccessible::Value), QStringLiteral("Ann"));
    QVERIFY(object->textInterface());
    QVERIFY(object->state().focused); // New gives the first field the keyboard
    QVERIFY(!name->state().focused);
}

// The list is found from the window by its name; its items read as the entries, "object, name",
// and follow the selection and the focus.
void AccessibilityTest::entryRowsTellTextSelectionAndFocus()
{
    mWindow->entries().addLine(lendlist::buildEntryLine("saw", "Bo"));
    mWindow->entries().addLine(lendlist::buildEntryLine("hammer", "Ann"));
    const QString hammer = QStringLiteral("hammer, Ann");
    const QString saw = QStringLiteral("saw, Bo");
    QAccessibleInterface* list =
        findAccessible(QAccessible::queryAccessibleInterface(mWindow.get()), QAccessible::Table,
                       QStringLiteral("Entries"));
    QVERIFY(list);
    QCOMPARE(list->childCount(), 2);
    QAccessibleInterface* first = list->child(0);
    QAccessibleInterface* second = list->child(1);
    QCOMPARE(first->role(), QAccessible::ListItem);
    QCOMPARE(first->text(QAccessible::Name), hammer);
    QCOMPARE(second->text(QAccessible::Name), saw);

    QTRY_VERIFY(ui(*mWindow).entryList->hasFocus());
    const int focus = mWindow->entries().focusIndex();
    QVERIFY(list->child(focus)->state().focused);
    QVERIFY(!list->child(1 - focus)->state().focused);
    QVERIFY(!first->state().selected);

    QTest::keyClick(ui(*mWindow).entryList, Qt::Key_Home);
    QTest::keyClick(ui(*mWindow).entryList, Qt::Key_Space);
    QVERIFY(first->state().selected && first->state().focused);
    QTest::keyClick(ui(*mWindow).entryList, Qt::Key_Down);
    QVERIFY(first->state().selected && !first->state().focused);
    QVERIFY(!second->state().selected && second->state().focused);

    // A list without the keyboard focus has no focused row.
    press(button(mWindow.get(), QStringLiteral("New")));
    QTRY_VERIFY(!ui(*mWindow).entryList->hasFocus());
    QVERIFY(!second->state().focused);
}

// What a screen reader says besides the names: an entry's selected state, and for the focus
// entry what the last change did to others; the window's focus entry while the window itself
// holds the keyboard; a field's limit and the editor's keys.
void AccessibilityTest::descriptionsTellSelectionTheLastChangeAndTheFieldsLimits()
{
    for (const char* object : {"axe", "book", "camera", "drill"})
        mWindow->entries().addLine(lendlist::buildEntryLine(object, "Bo"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(mWindow.get());
    QAccessibleInterface* list =
        findAccessible(window, QAccessible::Table, QStringLiteral("Entries"));
    QVERIFY(list);
    const auto description = [list](int position) {
        return list->child(position)->text(QAccessible::Description);
    };
    QTRY_VERIFY(ui(*mWindow).entryList->hasFocus());
    QCOMPARE(description(0), QStringLiteral("not selected"));
    mWindow->entries().toggleSelection(1);
    mWindow->entries().toggleSelection(2); // the focus entry
    QCOMPARE(description(1), QStringLiteral("selected"));
    QCOMPARE(description(2), QStringLiteral("selected"));

    QTest::keyClick(ui(*mWindow).entryList, Qt::Key_D); // drill, alone selected
    QCOMPARE(description(3), QStringLiteral("selected, 2 others deselected"));
    QCOMPARE(description(1), QStringLiteral("not selected"));
    QTest::keyClick(ui(*mWindow).entryList, Qt::Key_Up);
    QCOMPARE(description(2), QStringLiteral("not selected"));

    mWindow->entries().toggleSelection(0);
    mWindow->entries().toggleSelection(1); // the focus entry, book, beside axe and drill
    mWindow->deleteSelected();
    QCOMPARE(mWindow->entries().count(), 1);
    QCOMPARE(description(0), QStringLiteral("not selected, 3 entries deleted"));

    press(button(mWindow.get(), QStringLiteral("New")));
    for (const auto& [name, limit] : {std::pair{"Object", 35}, std::pair{"Name", 15}})
        QCOMPARE(findAccessible(window, QAccessible::EditableText, QString::fromLatin1(name))
                     ->text(QAccessible::Description),
                 QStringLiteral("At most %1 characters. OK Alt+O, Back Alt+B").arg(limit));
    QTest::keyClicks(ui(*mWindow).objectEdit, QStringLiteral("bench"));
    QTest::keyClicks(ui(*mWindow).nameEdit, QStringLiteral("Bo"));
    press(button(mWindow.get(), QStringLiteral("OK")));
    QVERIFY2(window->text(QAccessible::Description)
                 .startsWith(QStringLiteral("bench, Bo, not selected, 1 entry added. ")),
             qPrintable(window->text(QAccessible::Description)));
}

void AccessibilityTest::treeHoldsEveryControlAndNoPicture_data()
{
    QTest::addColumn<bool>("about");
    QTest::newRow("main window") << false;
    QTest::newRow("about window") << true;
}

// Each child knows its place, every control of the window is there, and no picture of the skin.
void AccessibilityTest::treeHoldsEveryControlAndNoPicture()
{
    QFETCH(bool, about);
    mWindow->entries().addLine(lendlist::buildEntryLine("saw", "Bo"));
    QWidget* window = about ? static_cast<QWidget*>(aboutWindowOf(*mWindow)) : mWindow.get();
    QList<QObject*> found;
    walkTree(QAccessible::queryAccessibleInterface(window), found);
    if (QTest::currentTestFailed())
        return;
    for (const QObject* object : std::as_const(found))
        QVERIFY2(!qobject_cast<const SkinPicture*>(object), qPrintable(object->objectName()));
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->window() == window &&
            (qobject_cast<HoverButton*>(widget) || qobject_cast<EntryField*>(widget) ||
             qobject_cast<EntryListView*>(widget)))
            controls.append(widget);
    QVERIFY(!controls.isEmpty());
    for (const QWidget* control : std::as_const(controls))
        QVERIFY2(found.contains(control), qPrintable(control->objectName()));
}

int main(int argc, char** argv)
{
    Application application(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"
