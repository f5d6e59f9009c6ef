// No error leaves a handler of the widgets into Qt's event dispatch: each ends in the error
// boundary, which tells it, and the widget goes on.

#include "widgets/entry_field.h"
#include "widgets/entry_list_view.h"
#include "widgets/error_boundary.h"
#include "widgets/hover_button.h"

#include "store/entry_line.h"
#include "store/entry_list.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <new>
#include <stdexcept>

using namespace lendlist;

namespace {

// Every message the error report received since `init` cleared it, in order. Each row expects
// exactly one message: the failing handler's.
QStringList gTold;

// The report that `init` hands to `setErrorReport`. It keeps the exception's text, so the test can
// tell that the error reached the boundary and was reported.
void tell(const std::exception& error) { gTold << QString::fromLatin1(error.what()); }

// The handler that each row connects or installs. It throws the very message that the test
// compares against, so a match shows that this error, and no other, was reported.
[[noreturn]] void fail() { throw std::runtime_error("Stream write error"); }

} // namespace

class ErrorBoundaryTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh report and an empty record before each row, so that no row sees the messages of
        // the row run before it.
        setErrorReport(tell);
        gTold.clear();
    }
    // Takes the report away after each row, so `tell` is only in place while a row of this test
    // runs.
    void cleanup() { setErrorReport(nullptr); }

    void anErrorInAHandlerIsToldAndGoesNoFurther_data();
    void anErrorInAHandlerIsToldAndGoesNoFurther();
};

using Trigger = std::function<void(QWidget& parent)>;
// Lets a `std::function` be stored in a test data column and fetched back with `QFETCH`.
Q_DECLARE_METATYPE(Trigger)

void ErrorBoundaryTest::anErrorInAHandlerIsToldAndGoesNoFurther_data()
{
    QTest::addColumn<Trigger>("trigger");

    QTest::newRow("a click on a button runs a failing command") << Trigger([](QWidget& parent) {
        // The button is sized so that the click at (5, 5) lands inside it.
        auto* button = new HoverButton(&parent);
        button->resize(20, 20);
        QObject::connect(button, &HoverButton::clicked, fail);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    });
    QTest::newRow("Enter in a field confirms, and that fails") << Trigger([](QWidget& parent) {
        auto* field = new EntryField(&parent);
        // `fail` runs only if pressing Return makes the field emit `enterPressed`.
        QObject::connect(field, &EntryField::enterPressed, fail);
        QTest::keyClick(field, Qt::Key_Return);
    });
    // Builds a view on a list of one line. The failing notice is installed last, so adding the
    // line and attaching the list run before it is in place, and only the key or click sent
    // afterwards can raise the error.
    const auto listView = [](QWidget& parent, lendlist::EntryList& list) {
        auto* view = new EntryListView(&parent);
        view->resize(433, 105);
        list.addLine(lendlist::buildEntryLine("Anvil", "Bo"));
        view->setEntryList(&list);
        list.setChangeNotice(fail); // the list's change (a flag, the focus) is told, and fails
        return view;
    };
    QTest::newRow("a key on the list") << Trigger([listView](QWidget& parent) {
        // Static, so the list whose address the view is given outlives the view, which is
        // destroyed with `parent` only at the end of the test function.
        static lendlist::EntryList list;
        QTest::keyClick(listView(parent, list), Qt::Key_Space);
    });
    QTest::newRow("a click on the list") << Trigger([listView](QWidget& parent) {
        static lendlist::EntryList list;
        QTest::mouseClick(listView(parent, list)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    });
    QTest::newRow("a double click on the list runs a failing command")
        << Trigger([](QWidget& parent) {
               // No entry list is attached here: the double click only has to make the view emit
               // `doubleClicked`, whose handler fails.
               auto* view = new EntryListView(&parent);
               view->resize(433, 105);
               QObject::connect(view, &EntryListView::doubleClicked, fail);
               QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
           });
}

void ErrorBoundaryTest::anErrorInAHandlerIsToldAndGoesNoFurther()
{
    QFETCH(Trigger, trigger);
    // The parent is shown and waited on until exposed, so the mouse and key events the rows send
    // are delivered to real, visible widgets.
    QWidget parent;
    parent.resize(500, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // The trigger is called with nothing around it to catch. If the boundary let the error
    // through, the exception would leave this function and fail the test.
    trigger(parent); // an exception out of it fails the test
    QCOMPARE(gTold, QStringList{QStringLiteral("Stream write error")});
}

QTEST_MAIN(ErrorBoundaryTest)
#include "error_boundary_test.moc"
