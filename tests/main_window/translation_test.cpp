// Qt's own words in the user's language: the entry fields' context menu under the locale the
// test runs in (CMake runs it under English, German and French), as the program's application
// object sets it up.

#include "application.h"
#include "main_window.h"
#include "window_controls.h"
#include "working_folder.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QStringList>
#include <QTest>

using namespace lendlist;

namespace {

using lendlist::testing::ui;
using lendlist::testing::WorkingFolder;

// The context menu's entries with text, as the menu shows them (with their & marks).
QStringList contextMenuOf(QWidget* field)
{
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field, &request);
    QMenu* menu = nullptr;
    if (!QTest::qWaitFor([&menu] {
            return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr;
        }))
        return {QStringLiteral("(no menu)")};
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    menu->close();
    return texts;
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT
private slots:
    void fieldsContextMenuIsInTheUsersLanguage()
    {
        QStringList expected;
        switch (QLocale().language()) {
        case QLocale::German:
            expected = {"&Rückgängig", "Wieder&herstellen", "&Ausschneiden",  "&Kopieren",
                        "Einf&ügen",   "Löschen",           "Alles auswählen"};
            break;
        case QLocale::French:
            expected = {"&Annuler", "&Rétablir", "Co&uper",          "Cop&ier",
                        "Co&ller",  "Supprimer", "Tout sélectionner"};
            break;
        default:
            expected = {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"};
        }
        // Keyboard shortcuts follow the texts after a tab; only the words count here.
        auto words = [](QStringList texts) {
            for (QString& text : texts)
                text = text.section(u'\t', 0, 0);
            return texts;
        };

        WorkingFolder folder;
        MainWindow window;
        window.show();
        ui(window).editorPanel->show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(words(contextMenuOf(ui(window).objectEdit)), expected);
        QCOMPARE(words(contextMenuOf(ui(window).nameEdit)), expected);
    }
};

int main(int argc, char** argv)
{
    Application application(argc, argv);
    TranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "translation_test.moc"
