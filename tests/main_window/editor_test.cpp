// The entry editor on a real main window, drawn off-screen: its commands through clicks on the
// real buttons, its two fields through typed keys and the clipboard, and what confirming does
// to the entry list.

#include "application.h"
#include "built_in_font.h"
#include "main_window.h"
#include "show_active.h"
#include "widgets/entry_text.h"
#include "widgets/skin_colours.h"
#include "window_controls.h"
#include "working_folder.h"

#include "store/entry_line.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using namespace lendlist;

using lendlist::testing::showActive;
using lendlist::testing::ui;

namespace {

std::string line(const char* object, const char* name)
{
    return lendlist::buildEntryLine(object, name);
}

std::vector<bool> selectionOf(const lendlist::EntryList& entries)
{
    std::vector<bool> selected;
    for (int position = 0; position < entries.count(); ++position)
        selected.push_back(entries.isSelected(position));
    return selected;
}

} // namespace

class EditorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newOpensEmptyFieldsInAddModeWithTheFocusInTheObjectField();
    void typicalRoadAddsOneFilledUpLine();
    void enterNeverReachesAFieldAndEscapeMeansNothing();
    void editLoadsTheFocusEntryIntoTheFocusedObjectField_data();
    void editLoadsTheFocusEntryIntoTheFocusedObjectField();
    void editOnAnEmptyListKeepsWhatWasDoneBeforeTheError();
    void coveredListTakesNoKeysAndNoFocus();
    void confirmReplacesTheFocusEntryOfThatMoment();
    void checkpointMergeKeepsTheFocusOnTheEntryBeingEdited();
    void unchangedConfirmKeepsOtherSelectionsAndEndsUnselected();
    void backLeavesListFieldsAndModeAsTheyWere();
    void delRemovesEverySelectedEntry();
    void hidingThePanelLeavesTheFocusWithNoControl();
    void tabGoesBetweenTheFieldsAndSelectsUnlessClicked();
    void fieldsShowSkinRedOnBlackInTheFixedPitchFont();
    void fieldLimits_data();
    void fieldLimits();
    void typingKeepsTheCharactersOfTheCodePage();
    void everyWayInPassesTheOneFilter_data();
    void everyWayInPassesTheOneFilter();

private:
    void click(QWidget* control);
    void type(const QString& text);
    void press(Qt::Key key);
    void acceptNextMessageBox();
    void addLines(const std::vector<std::string>& lines);
    void enterFromOutside(EntryField* field, const QString& way, const QString& text);
    EntryField* openEditorField(bool nameField, const QString& text);
    void reactivateFromAnotherWindow();

    std::unique_ptr<lendlist::testing::WorkingFolder> mFolder;
    std::unique_ptr<MainWindow> mWindow;
    QString mBoxText;
};

void EditorTest::initTestCase() { QVERIFY(useBuiltInFont()); }

// A main window in an empty working folder, shown and active, the pointer parked away from it.
void EditorTest::init()
{
    QCursor::setPos(0, 0);
    mFolder = std::make_unique<lendlist::testing::WorkingFolder>();
    mWindow = std::make_unique<MainWindow>();
    mWindow->move(100, 100);
    QVERIFY(showActive(*mWindow));
    QTRY_VERIFY(ui(*mWindow).entryList->hasFocus());
    mBoxText.clear();
}

void EditorTest::cleanup()
{
    mWindow.reset();
    mFolder.reset();
    QCursor::setPos(0, 0);
}

// A left click at the control's centre, through the window system layer, so that whatever lies
// on top there gets it.
void EditorTest::click(QWidget* control)
{
    const QPoint at = control->mapTo(mWindow.get(), control->rect().center());
    QTest::mouseClick(mWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Each character as one keystroke to whatever holds the focus.
void EditorTest::type(const QString& text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                            QString(character), Qt::NoModifier);
}

void EditorTest::press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

// The error box runs its own loop inside the handler: accept it from there, keeping its text.
void EditorTest::acceptNextMessageBox()
{
    auto* timer = new QTimer(mWindow.get());
    connect(timer, &QTimer::timeout, timer, [this, timer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            mBoxText = box->text();
            box->accept();
        }
    });
    timer->start(0);
}

void EditorTest::addLines(const std::vector<std::string>& lines)
{
    for (const std::string& text : lines)
        mWindow->entries().addLine(text);
}

void EditorTest::newOpensEmptyFieldsInAddModeWithTheFocusInTheObjectField()
{
    addLines({line("Drill", "Anna")});
    mWindow->editFocusEntry(); // replace mode, fields filled
    mWindow->closeEditor();
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("Drill"));

    click(ui(*mWindow).newButton);
    QCOMPARE(mWindow->editorMode(), MainWindow::AddMode);
    QVERIFY(ui(*mWindow).editorPanel->isVisible());
    QCOMPARE(ui(*mWindow).objectEdit->text(), QString());
    QCOMPARE(ui(*mWindow).nameEdit->text(), QString());
    QVERIFY(ui(*mWindow).objectEdit->hasFocus());
    // Nothing of the entry before comes back: the emptied fields have nothing to undo.
    for (QLineEdit* field : {static_cast<QLineEdit*>(ui(*mWindow).objectEdit),
                             static_cast<QLineEdit*>(ui(*mWindow).nameEdit)}) {
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QString());
    }
}

void EditorTest::typicalRoadAddsOneFilledUpLine()
{
    addLines({line("Anvil", "Bo"), line("Saw", "Cy")});
    click(ui(*mWindow).newButton);
    type(QStringLiteral("Drill"));
    press(Qt::Key_Return);
    QVERIFY(ui(*mWindow).nameEdit->hasFocus());
    type(QStringLiteral("Anna"));
    press(Qt::Key_Return);

    const std::vector<std::string> expected{line("Anvil", "Bo"), line("Drill", "Anna"),
                                            line("Saw", "Cy")};
    QCOMPARE(mWindow->entries().allLines(), expected);
    QCOMPARE(mWindow->entries().lineAt(1).size(), size_t(51));
    QVERIFY(!mWindow->entries().isSelected(1));
    QVERIFY(!ui(*mWindow).editorPanel->isVisible());
    // The fields keep their filled-up text until the next command.
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("Drill").leftJustified(35));
    QCOMPARE(ui(*mWindow).nameEdit->text(), QStringLiteral("Anna").leftJustified(15));
    QCOMPARE(mWindow->editorMode(), MainWindow::AddMode);
}

void EditorTest::enterNeverReachesAFieldAndEscapeMeansNothing()
{
    QSignalSpy objectReturn(ui(*mWindow).objectEdit, &QLineEdit::returnPressed);
    QSignalSpy nameReturn(ui(*mWindow).nameEdit, &QLineEdit::returnPressed);
    QSignalSpy changes(ui(*mWindow).nameEdit, &QLineEdit::textEdited);
    click(ui(*mWindow).newButton);
    ui(*mWindow).nameEdit->setText(QStringLiteral("Anna"));
    type(QStringLiteral("Axe"));
    press(Qt::Key_Escape);
    QVERIFY(ui(*mWindow).editorPanel->isVisible());
    QVERIFY(ui(*mWindow).objectEdit->hasFocus());

    press(Qt::Key_Return);
    QVERIFY(ui(*mWindow).nameEdit->hasFocus());
    QCOMPARE(ui(*mWindow).nameEdit->selectedText(), QStringLiteral("Anna")); // typing replaces it
    press(Qt::Key_Escape);
    press(Qt::Key_Enter); // the keypad's Enter is Enter too
    QCOMPARE(mWindow->entries().count(), 1);
    QCOMPARE(mWindow->entries().lineAt(0), line("Axe", "Anna"));
    QCOMPARE(objectReturn.count(), 0);
    QCOMPARE(nameReturn.count(), 0);
    QCOMPARE(changes.count(), 0);

    // Enter on the window with the panel gone confirms nothing more.
    press(Qt::Key_Return);
    QCOMPARE(mWindow->entries().count(), 1);
}

void EditorTest::editLoadsTheFocusEntryIntoTheFocusedObjectField_data()
{
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("edit button") << false;
    QTest::newRow("double click on the list") << true;
}

void EditorTest::editLoadsTheFocusEntryIntoTheFocusedObjectField()
{
    QFETCH(bool, byDoubleClick);
    // In order: "  Drill", Anvil, Saw, Short line.
    addLines({line("Anvil", "Bo"), line("  Drill  ", "Anna"), "Short line", line("Saw", "Cy")});
    mWindow->entries().toggleSelection(1);
    mWindow->entries().toggleSelection(3);
    mWindow->entries().moveFocus(0); // not selected itself
    ui(*mWindow).objectEdit->setText(QStringLiteral("old"));

    if (byDoubleClick)
        emit ui(*mWindow).entryList->doubleClicked();
    else
        click(ui(*mWindow).editButton);
    QCOMPARE(mWindow->editorMode(), MainWindow::ReplaceMode);
    QVERIFY(ui(*mWindow).editorPanel->isVisible());
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("  Drill")); // leading spaces stay
    QCOMPARE(ui(*mWindow).nameEdit->text(), QStringLiteral("Anna"));
    QVERIFY(ui(*mWindow).objectEdit->hasFocus());
    QCOMPARE(ui(*mWindow).objectEdit->selectedText(),
             QStringLiteral("  Drill")); // typing replaces it
    QCOMPARE(selectionOf(mWindow->entries()), (std::vector<bool>{false, true, false, true}));

    // A line shorter than the layout loads whole as the object, and goes back in full layout.
    mWindow->closeEditor();
    mWindow->entries().moveFocus(3);
    mWindow->editFocusEntry();
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("Short line"));
    QCOMPARE(ui(*mWindow).nameEdit->text(), QString());
    mWindow->confirmEditor();
    QCOMPARE(mWindow->entries().lineAt(3), line("Short line", ""));
    QCOMPARE(mWindow->entries().count(), 4);
}

void EditorTest::editOnAnEmptyListKeepsWhatWasDoneBeforeTheError()
{
    click(ui(*mWindow).newButton);
    type(QStringLiteral("Axe"));
    click(ui(*mWindow).backButton);
    QCOMPARE(mWindow->editorMode(), MainWindow::AddMode);

    acceptNextMessageBox();
    click(ui(*mWindow).editButton);
    QCOMPARE(mBoxText, QStringLiteral("List index out of bounds (-1)"));
    QVERIFY(ui(*mWindow).editorPanel->isVisible());
    QVERIFY(ui(*mWindow).objectEdit->hasFocus());
    QCOMPARE(mWindow->editorMode(), MainWindow::ReplaceMode);
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("Axe"));
    QCOMPARE(ui(*mWindow).nameEdit->text(), QString());

    // Confirming deletes nothing and adds the one line the fields make.
    click(ui(*mWindow).okButton);
    QCOMPARE(mWindow->entries().allLines(), std::vector<std::string>{line("Axe", "")});
    QVERIFY(!ui(*mWindow).editorPanel->isVisible());
}

// While the panel covers the list, keys sent to the list move nothing, and nothing can give it
// the focus: not a call, not Tab, not the window's activation. It takes both again once the panel
// has gone.
void EditorTest::coveredListTakesNoKeysAndNoFocus()
{
    addLines({line("apple", ""), line("banana", ""), line("cherry", "")});
    mWindow->entries().moveFocus(1);
    emit ui(*mWindow).entryList->doubleClicked();
    for (const auto key : {Qt::Key_Down, Qt::Key_Home, Qt::Key_Space, Qt::Key_C})
        QTest::keyClick(ui(*mWindow).entryList, key);
    ui(*mWindow).entryList->setFocus(Qt::OtherFocusReason);
    QVERIFY(ui(*mWindow).objectEdit->hasFocus());
    QCOMPARE(mWindow->entries().focusIndex(), 1);
    QCOMPARE(selectionOf(mWindow->entries()), (std::vector<bool>{false, false, false}));

    mWindow->setFocus(Qt::OtherFocusReason); // no control holds it
    reactivateFromAnotherWindow();
    QTRY_VERIFY(ui(*mWindow).objectEdit->hasFocus());

    click(ui(*mWindow).backButton);
    ui(*mWindow).entryList->setFocus(Qt::OtherFocusReason);
    QVERIFY(ui(*mWindow).entryList->hasFocus());
    QTest::keyClick(ui(*mWindow).entryList, Qt::Key_Down);
    QCOMPARE(mWindow->entries().focusIndex(), 2);
}

void EditorTest::confirmReplacesTheFocusEntryOfThatMoment()
{
    addLines({line("Anvil", "Bo"), line("Drill", "Anna"), line("Saw", "Cy")});
    mWindow->entries().moveFocus(0);
    click(ui(*mWindow).editButton);
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("Anvil"));
    // The entry list itself moves its focus entry; the editor does not keep the one it loaded.
    mWindow->entries().moveFocus(1);
    click(ui(*mWindow).okButton);
    // Drill went, not the Anvil that was loaded.
    const std::vector<std::string> expected{line("Anvil", "Bo"), line("Anvil", "Bo"),
                                            line("Saw", "Cy")};
    QCOMPARE(mWindow->entries().allLines(), expected);
}

// A session checkpoint saves while the editor is open and merges another writer's entry into
// the list: the focus stays on the entry being edited, so OK replaces that one.
void EditorTest::checkpointMergeKeepsTheFocusOnTheEntryBeingEdited()
{
    addLines({line("apple", "Ann"), line("banana", "Bo"), line("cherry", "Cy")});
    QVERIFY(!mWindow->saveOnWayOut(true)); // no error
    mWindow->entries().moveFocus(2);
    click(ui(*mWindow).editButton);
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("cherry"));

    lendlist::testing::writeBytes("Data.bvk", line("apple", "Ann") + "\r\n" + line("banana", "Bo") +
                                                  "\r\n" + line("cherry", "Cy") + "\r\n" +
                                                  line("date", "Di") + "\r\n");
    QVERIFY(!mWindow->saveOnWayOut(true)); // no error
    QCOMPARE(mWindow->entries().count(), 4);
    QCOMPARE(mWindow->entries().focusIndex(), 2);
    ui(*mWindow).objectEdit->setText(QStringLiteral("cherries"));
    click(ui(*mWindow).okButton);
    const std::vector<std::string> expected{line("apple", "Ann"), line("banana", "Bo"),
                                            line("cherries", "Cy"), line("date", "Di")};
    QCOMPARE(mWindow->entries().allLines(), expected);
}

void EditorTest::unchangedConfirmKeepsOtherSelectionsAndEndsUnselected()
{
    addLines({line("Anvil", "Bo"), line("Drill", "Anna"), line("Saw", "Cy")});
    for (int position = 0; position < 3; ++position)
        mWindow->entries().toggleSelection(position);
    mWindow->entries().moveFocus(1);
    click(ui(*mWindow).editButton);
    click(ui(*mWindow).okButton);
    const std::vector<std::string> expected{line("Anvil", "Bo"), line("Drill", "Anna"),
                                            line("Saw", "Cy")};
    QCOMPARE(mWindow->entries().allLines(), expected);
    QCOMPARE(selectionOf(mWindow->entries()), (std::vector<bool>{true, false, true}));
    QCOMPARE(mWindow->editorMode(), MainWindow::ReplaceMode);
}

void EditorTest::backLeavesListFieldsAndModeAsTheyWere()
{
    addLines({line("Anvil", "Bo"), line("Drill", "Anna")});
    mWindow->entries().toggleSelection(1);
    mWindow->entries().moveFocus(0);
    click(ui(*mWindow).editButton);
    ui(*mWindow).objectEdit->setFocus();
    type(QStringLiteral("Hammer"));
    click(ui(*mWindow).backButton);
    QVERIFY(!ui(*mWindow).editorPanel->isVisible());
    QCOMPARE(mWindow->entries().allLines(),
             (std::vector<std::string>{line("Anvil", "Bo"), line("Drill", "Anna")}));
    QCOMPARE(selectionOf(mWindow->entries()), (std::vector<bool>{false, true}));
    QCOMPARE(mWindow->entries().focusIndex(), 0);
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("Hammer"));
    QCOMPARE(ui(*mWindow).nameEdit->text(), QStringLiteral("Bo"));
    QCOMPARE(mWindow->editorMode(), MainWindow::ReplaceMode);
}

void EditorTest::delRemovesEverySelectedEntry()
{
    addLines({line("a", ""), line("b", ""), line("c", ""), line("d", "")});
    mWindow->entries().moveFocus(2);
    click(ui(*mWindow).deleteButton); // nothing selected: nothing happens
    QCOMPARE(mWindow->entries().count(), 4);
    QCOMPARE(mWindow->entries().focusIndex(), 2);

    mWindow->entries().toggleSelection(1);
    mWindow->entries().toggleSelection(3);
    click(ui(*mWindow).deleteButton);
    QCOMPARE(mWindow->entries().allLines(),
             (std::vector<std::string>{line("a", ""), line("c", "")}));
    QCOMPARE(selectionOf(mWindow->entries()), (std::vector<bool>{false, false}));
}

// Both commands that open the panel give a field the focus, so hiding the panel leaves it with no
// control until the window is next activated.
void EditorTest::hidingThePanelLeavesTheFocusWithNoControl()
{
    mWindow->entries().addLine(line("Anvil", "Bo"));
    // The edit command borrows the keyboard from the list and gives it back when the editor
    // closes; the new command leaves it with the window.
    struct Case {
        QWidget* opener;
        QWidget* closer;
        QWidget* focusAfter;
    };
    const Case cases[] = {
        {ui(*mWindow).newButton, ui(*mWindow).okButton, mWindow.get()},
        {ui(*mWindow).newButton, ui(*mWindow).backButton, mWindow.get()},
        {ui(*mWindow).editButton, ui(*mWindow).backButton, ui(*mWindow).entryList},
        {ui(*mWindow).editButton, ui(*mWindow).okButton, ui(*mWindow).entryList}};
    for (const auto& [opener, button, focusAfter] : cases) {
        ui(*mWindow).entryList->setFocus(Qt::OtherFocusReason);
        click(opener);
        QVERIFY(ui(*mWindow).objectEdit->hasFocus());
        click(button);
        QVERIFY(!ui(*mWindow).editorPanel->isVisible());
        QCOMPARE(QApplication::focusWidget(), focusAfter);
        QVERIFY(mWindow->isActiveWindow());

        reactivateFromAnotherWindow();
        QTRY_VERIFY(ui(*mWindow).entryList->hasFocus());
    }
}

// Forwards and backwards, Tab goes from one field to the other, past the covered list.
void EditorTest::tabGoesBetweenTheFieldsAndSelectsUnlessClicked()
{
    addLines({line("Anvil", "Bo")});
    click(ui(*mWindow).editButton);
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (EntryField* field :
             {ui(*mWindow).nameEdit, ui(*mWindow).objectEdit, ui(*mWindow).nameEdit}) {
            ui(*mWindow).objectEdit->deselect();
            ui(*mWindow).nameEdit->deselect();
            press(key);
            QVERIFY(field->hasFocus());
            QCOMPARE(field->selectedText(), field->text());
        }
        ui(*mWindow).objectEdit->setFocus();
    }

    // A click puts the cursor where it points and selects nothing.
    click(ui(*mWindow).objectEdit);
    QVERIFY(ui(*mWindow).objectEdit->hasFocus());
    QCOMPARE(ui(*mWindow).objectEdit->selectedText(), QString());
}

// Every pixel of a field lies between black and skin red: no border, no bevel, no other colour.
void EditorTest::fieldsShowSkinRedOnBlackInTheFixedPitchFont()
{
    click(ui(*mWindow).newButton);
    type(QStringLiteral("Drill"));
    press(Qt::Key_Return);
    type(QStringLiteral("Anna"));
    mWindow->setFocus(); // no text cursor in the pictures
    const std::pair<EntryField*, QRect> places[] = {
        {ui(*mWindow).objectEdit, QRect(216, 60, 276, 20)},
        {ui(*mWindow).nameEdit, QRect(512, 60, 137, 20)}};
    for (const auto& [field, place] : places) {
        QCOMPARE(QRect(field->mapTo(mWindow.get(), QPoint(0, 0)), field->size()), place);
        QCOMPARE(QFontInfo(field->font()).family(), QStringLiteral("Lendlist Mono"));
        QCOMPARE(QFontInfo(field->font()).pixelSize(), 13);
        const QImage image = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int red = 0;
        int black = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                red += pixel.red() >= kSkinRed.red() * 2 / 3; // ink, antialiased
                black += pixel == Qt::black;
                const int offLine = pixel.blue() * kSkinRed.red() - pixel.red() * kSkinRed.blue();
                const bool blend = pixel.green() == 0 && std::abs(offLine) <= kSkinRed.red();
                QVERIFY2(blend,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y)));
            }
        }
        QVERIFY(red > 20);
        QVERIFY(black > image.width() * image.height() * 3 / 4);
    }
}

void EditorTest::fieldLimits_data()
{
    QTest::addColumn<bool>("nameField");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("action"); // type or paste, at the end or over the whole text
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");

    const QString o35(35, u'o');
    const QString n15(15, u'n');
    const QString euro = QStringLiteral("\u20ac");
    const QString cyrillic = QStringLiteral("\u0414\u0436");
    QTest::newRow("object: 35 typed") << false << QString() << "type" << o35 << o35;
    QTest::newRow("object: a 36th typed is refused") << false << o35 << "type"
                                                     << "p" << o35;
    QTest::newRow("name: 15 typed") << true << QString() << "type" << n15 << n15;
    QTest::newRow("name: a 16th typed is refused") << true << n15 << "type"
                                                   << "p" << n15;
    QTest::newRow("object: paste cut to what fits") << false << QString(30, u'o') << "paste"
                                                    << "abcdefgh" << QString(30, u'o') + "abcde";
    QTest::newRow("name: paste cut to what fits")
        << true << QString() << "paste" << QString(20, u'x') << QString(15, u'x');
    QTest::newRow("name: paste over the selection") << true << n15 << "paste over"
                                                    << "xyz"
                                                    << "xyz";
    QTest::newRow("object: e acute and euro typed")
        << false << "ab"
        << "type" << QStringLiteral("\u00e9") + euro << QStringLiteral("ab\u00e9") + euro;
    QTest::newRow("object: 35 euros fill it, one byte each")
        << false << QString() << "type" << euro.repeated(36) << euro.repeated(35);
    QTest::newRow("object: outside the code page typed does nothing") << false << "ab"
                                                                      << "type" << cyrillic << "ab";
    QTest::newRow("object: outside the code page typed over a selection")
        << false << "ab"
        << "type over" << cyrillic << "ab";
    QTest::newRow("name: paste leaves them out, then cuts")
        << true << QString(12, u'n') << "paste" << cyrillic + "abcdef" << QString(12, u'n') + "abc";
    QTest::newRow("object: paste of nothing holdable keeps the selection")
        << false << "ab"
        << "paste over" << cyrillic << "ab";
    QTest::newRow("object: a pasted line end is one space") << false << QString() << "paste"
                                                            << "first\r\nsecond"
                                                            << "first second";
}

// Another window takes the activation, then the main window gets it back.
void EditorTest::reactivateFromAnotherWindow()
{
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    mWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mWindow.get()));
}

// The new command, then one of its fields with the focus and the text.
EntryField* EditorTest::openEditorField(bool nameField, const QString& text)
{
    click(ui(*mWindow).newButton);
    EntryField* field = nameField ? ui(*mWindow).nameEdit : ui(*mWindow).objectEdit;
    field->setFocus();
    field->setText(text);
    return field;
}

void EditorTest::fieldLimits()
{
    QFETCH(bool, nameField);
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(QString, input);
    QFETCH(QString, after);

    EntryField* field = openEditorField(nameField, before);
    if (action.endsWith(u" over"))
        field->selectAll();
    else
        field->deselect();
    if (action.startsWith(u"type")) {
        type(input);
    } else {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(field->text(), after);
    QCOMPARE(entryTextToQString(entryTextFromQString(field->text())),
             after); // all of it Windows-1252
}

// A character the code page cannot hold is not typed; every other one is.
void EditorTest::typingKeepsTheCharactersOfTheCodePage()
{
    click(ui(*mWindow).newButton);
    type(QStringLiteral("\u00e9x\u20ac\u0414a"));
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("\u00e9x\u20aca"));
}

// Text from outside the keyboard, in each way the field can take it.
void EditorTest::enterFromOutside(EntryField* field, const QString& way, const QString& text)
{
    if (way.contains(u"Paste") || way.contains(u'+'))
        QGuiApplication::clipboard()->setText(text);
    if (way == u"Ctrl+V") {
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    } else if (way == u"Shift+Insert") {
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (way == u"menu Paste") {
        const QPoint at = field->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
        QApplication::sendEvent(field, &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* paste = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("&Paste")))
                paste = action;
        QVERIFY(paste && paste->isEnabled());
        paste->trigger();
        menu->close();
    } else if (way == u"drop") {
        // Through the window, which hands it to the control under the point that takes drops.
        QMimeData data;
        data.setText(text);
        const QPoint at =
            field->mapTo(mWindow.get(), QPoint(field->width() - 2, field->height() / 2));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mWindow->windowHandle(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mWindow->windowHandle(), &drop);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
    }
}

void EditorTest::everyWayInPassesTheOneFilter_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("nameField");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");

    struct Case {
        const char* what;
        bool nameField;
        QString before;
        QString input;
        QString after;
    };
    const QString n12(12, u'n');
    const Case cases[] = {
        {"a line end", false, {}, QStringLiteral("Ladder\nLena"), QStringLiteral("Ladder Lena")},
        {"every control character",
         false,
         {},
         QStringLiteral("a\r\nb\tc\u0001d\u007fe\u0085f\r"),
         QStringLiteral("a b c d e f ")},
        {"outside the code page",
         true,
         {},
         QStringLiteral("\u0414\u00e9\u2028\u20ac"),
         QStringLiteral("\u00e9 \u20ac")},
        {"cut to what fits after the filter", true, n12, QStringLiteral("\u0414x\ny\tz"),
         n12 + QStringLiteral("x y")},
    };
    for (const char* way : {"Ctrl+V", "Shift+Insert", "menu Paste", "drop", "input method"})
        for (const Case& one : cases)
            QTest::addRow("%s: %s", way, one.what) << QString::fromLatin1(way) << one.nameField
                                                   << one.before << one.input << one.after;
}

// Whichever way text comes in, what reaches the field is the filter's: characters of the code
// page only, each control character (a CR LF pair as one line end) one space, cut to fit.
void EditorTest::everyWayInPassesTheOneFilter()
{
    QFETCH(QString, way);
    QFETCH(bool, nameField);
    QFETCH(QString, before);
    QFETCH(QString, input);
    QFETCH(QString, after);

    EntryField* field = openEditorField(nameField, before);
    enterFromOutside(field, way, input);
    QCOMPARE(field->text(), after);
}

int main(int argc, char** argv)
{
    Application application(argc, argv);
    EditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "editor_test.moc"
