// The entry list view on a real main window: what it paints (checked pixel by pixel) and what
// clicks, keys and the mouse wheel do to the entry list.

#include "application.h"
#include "built_in_font.h"
#include "main_window.h"
#include "show_active.h"
#include "widgets/entry_list_view.h"
#include "widgets/entry_text.h"
#include "widgets/skin_colours.h"
#include "window_controls.h"
#include "working_folder.h"

#include "store/entry_line.h"

#include <QAccessible>
#include <QFontInfo>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <set>

using namespace lendlist;

using lendlist::testing::showActive;
using lendlist::testing::ui;

using namespace std::chrono_literals;

namespace {

using Positions = std::set<int>;

// The colour expected for a focus dot drawn over the skin red of a selected row.
const QColor kFocusDotOnRed(33, 255, 222);

} // namespace

// Lets a set of positions be a test data column.
Q_DECLARE_METATYPE(Positions)

class ListViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paintsRowsThroughTheDrawHandler_data();
    void paintsRowsThroughTheDrawHandler();
    void focusRectangleInvertsEveryOtherEdgePixel_data();
    void focusRectangleInvertsEveryOtherEdgePixel();
    void emptyListShowsTheFocusInTheFirstRowPlace();
    void textAdvancesWholePixels();
    void everyByteTakesOneCell_data();
    void everyByteTakesOneCell();
    void onlyTheVisibleStartOfALineIsDrawn();
    void scrollBarOnlyWhileEntriesDoNotFitWhole();
    void scrollBarInTheSkinsColours_data();
    void scrollBarInTheSkinsColours();
    void clickTogglesTheEntryUnderThePointer_data();
    void clickTogglesTheEntryUnderThePointer();
    void doubleClickOpensTheEntryForEditing_data();
    void doubleClickOpensTheEntryForEditing();
    void navigationKeysMoveOnlyTheFocus_data();
    void navigationKeysMoveOnlyTheFocus();
    void spaceTogglesTheFocusEntry();
    void typeToSearch_data();
    void typeToSearch();
    void wheelScrollsWithoutMovingTheFocus();
    void showsItsRowsToAssistiveTechnology();

private:
    void addLines(const QStringList& lines);
    void setSelection(const Positions& selected, int focus);
    Positions selection() const;
    QImage shot() const;
    QImage row(int position) const;
    void press(const QString& keystroke);

    // Created before the main window in `init` and destroyed after it in `cleanup`.
    std::unique_ptr<lendlist::testing::WorkingFolder> mFolder;
    std::unique_ptr<MainWindow> mWindow;
    EntryListView* mView = nullptr;
    // The time the view's clock reports. `press` sets it from each keystroke, so the pauses
    // between typed keys come from the test data, not from real time.
    std::chrono::milliseconds mNow{0};
};

// Every pixel check below assumes the built-in font, for example its 8-pixel cell. Without it the
// whole test case stops here.
void ListViewTest::initTestCase() { QVERIFY(useBuiltInFont()); }

// A main window in an empty working folder (so with an empty list), shown and active: the view
// has the keyboard focus, as at every start.
void ListViewTest::init()
{
    // Puts the pointer at a fixed place before the window is shown.
    QCursor::setPos(0, 0);
    mFolder = std::make_unique<lendlist::testing::WorkingFolder>();
    mWindow = std::make_unique<MainWindow>();
    mView = ui(*mWindow).entryList;
    mNow = 0ms;
    // The view reads the time through this clock from here on, so the type-to-search pauses follow
    // `mNow`.
    mView->setClock([this] { return mNow; });
    QVERIFY(showActive(*mWindow));
    // Waits, because the keyboard focus can reach the view only after the window has become
    // active.
    QTRY_VERIFY(mView->hasFocus());
}

void ListViewTest::cleanup()
{
    // The window is destroyed while its working folder still exists, and the folder only after it.
    mWindow.reset();
    mFolder.reset();
}

void ListViewTest::addLines(const QStringList& lines)
{
    for (const QString& line : lines)
        mWindow->entries().addLine(entryTextFromQString(line));
}

// Toggles each given position, so it selects them only when they start unselected, as they do on a
// fresh list. Then it moves the focus entry.
void ListViewTest::setSelection(const Positions& selected, int focus)
{
    for (const int position : selected)
        mWindow->entries().toggleSelection(position);
    mWindow->entries().moveFocus(focus);
}

Positions ListViewTest::selection() const
{
    Positions selected;
    // Asks every position in turn, so the result is the full set of selected entries.
    for (int position = 0; position < mWindow->entries().count(); ++position)
        if (mWindow->entries().isSelected(position))
            selected.insert(position);
    return selected;
}

QImage ListViewTest::shot() const
{
    // Converted to RGB32, the format of the expected images built below, so that whole-image
    // comparisons and `pixelColor` checks line up.
    return mView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The row of an entry in sight, not focused.
QImage ListViewTest::row(int position) const
{
    const QImage image = shot();
    // With rows 16 pixels high, position 3 with the top position at 1 starts at y = (3 - 1) × 16 =
    // 32.
    const int y = (position - mView->topPosition()) * EntryListView::kRowHeight;
    return image.copy(0, y, image.width(), EntryListView::kRowHeight);
}

// "<milliseconds> <key>": the key is one typed character or one of BS, ESC, ENTER, SPACE, TAB.
void ListViewTest::press(const QString& keystroke)
{
    // "100 o" gives a clock of 100 ms, key `Key_O` and the text "o".
    const QStringList parts = keystroke.split(u' ');
    mNow = std::chrono::milliseconds(parts[0].toInt());
    const QString name = parts[1];
    int key = Qt::Key_unknown;
    // By default the text sent is the name itself, so "B" and "b" differ only in their text.
    QString text = name;
    if (name == u"BS")
        key = Qt::Key_Backspace, text = QStringLiteral("\b");
    else if (name == u"ESC")
        key = Qt::Key_Escape, text = QStringLiteral("\x1b");
    else if (name == u"ENTER")
        key = Qt::Key_Return, text = QStringLiteral("\r");
    else if (name == u"SPACE")
        key = Qt::Key_Space, text = QStringLiteral(" ");
    else if (name == u"TAB")
        key = Qt::Key_Tab, text = QStringLiteral("\t");
    else if (name.size() == 1 && name[0].isLetter())
        key = Qt::Key_A + (name[0].toUpper().unicode() - u'A');
    // A Click sends a press and a release, each carrying the text built above.
    QTest::sendKeyEvent(QTest::Click, mView, Qt::Key(key), text, Qt::NoModifier);
}

// The row is compared with the same text laid out independently: cell at 2 pixels from the
// left edge and at the row's top, in the list's font, across the full width.
void ListViewTest::paintsRowsThroughTheDrawHandler_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("ink");
    // An unselected row is drawn in skin red on black, and a selected one in black on skin red.
    QTest::newRow("unselected: skin red on black") << false << QColor(Qt::black) << kSkinRed;
    QTest::newRow("selected: black on skin red") << true << kSkinRed << QColor(Qt::black);
}

void ListViewTest::paintsRowsThroughTheDrawHandler()
{
    QFETCH(bool, selected);
    QFETCH(QColor, fill);
    QFETCH(QColor, ink);
    // The comparison below lays out text in the view's own font, so it must be the built-in one.
    QCOMPARE(QFontInfo(mView->font()).family(), QStringLiteral("Lendlist Mono"));
    // Bytes 0x80-0xFF stand for their Windows-1252 characters: € and é here.
    const std::string line = lendlist::buildEntryLine("Caf\xe9 \x80 Wagner", "Ann");
    // The line must sort after "aaa", so that it is the second row, at y 16 to 31, the strip
    // copied below.
    mWindow->entries().addLine("aaa");
    mWindow->entries().addLine(line);
    setSelection(selected ? Positions{1} : Positions{}, 0);
    // Without keyboard focus no focus dots are drawn, so the row holds nothing but its text.
    mView->clearFocus();

    const QImage image = shot();
    // The viewport is 433 × 105 pixels: six whole rows and a 9-pixel strip.
    QCOMPARE(image.height(), 105);
    QCOMPARE(image.width(), 433);
    QImage expected(image.width(), EntryListView::kRowHeight, QImage::Format_RGB32);
    expected.fill(fill);
    {
        QPainter painter(&expected);
        painter.setFont(mView->font());
        painter.setPen(ink);
        // The rectangle is wider than the row and is not clipped, so the text runs on to the
        // image's right edge just as the view would draw it.
        painter.drawText(QRect(2, 0, 1000, EntryListView::kRowHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, entryTextToQString(line));
    }
    const QImage row = image.copy(0, 16, image.width(), 16);
    QVERIFY2(row == expected, "the row differs from its text drawn at (2, 0)");
    // Glyph edges are smoothed, so count the pixels nearer the ink than the fill.
    const auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    int inked = 0;
    for (int x = 0; x < row.width(); ++x)
        for (int y = 0; y < row.height(); ++y)
            inked += distance(row.pixelColor(x, y), ink) < distance(row.pixelColor(x, y), fill);
    // Guards against a blank row: a row and an expected image with no ink at all would also
    // compare equal.
    QVERIFY2(inked > 100, qPrintable(QStringLiteral("only %1 pixels of ink").arg(inked)));

    // The two rows cover y 0 to 31, so everything from y 32 down must be black.
    for (int y = 32; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixelColor(x, y) == Qt::black, "below the last row is not black");
}

void ListViewTest::focusRectangleInvertsEveryOtherEdgePixel_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<QColor>("dot");
    QTest::newRow("white dots on black") << false << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("inverted dots on skin red") << true << kSkinRed << kFocusDotOnRed;
}

void ListViewTest::focusRectangleInvertsEveryOtherEdgePixel()
{
    QFETCH(bool, selected);
    QFETCH(QColor, ground);
    QFETCH(QColor, dot);
    addLines({"ab", "cd"});
    // The second row, at y 16, is the focus entry, and it is selected only in the second data row.
    setSelection(selected ? Positions{1} : Positions{}, 1);

    const auto checkEdges = [&](bool focused) {
        const QImage image = shot();
        const QRect row(0, 16, image.width(), 16);
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x) {
                const bool edge =
                    y == row.top() || y == row.bottom() || x == row.left() || x == row.right();
                if (!edge)
                    continue;
                // The dots form a checkerboard: (0, 16) has x + y even and gets a dot, while (1,
                // 16) shows the ground.
                const QColor want = focused && (x + y) % 2 == 0 ? dot : ground;
                QVERIFY2(image.pixelColor(x, y) == want,
                         qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(image.pixelColor(x, y).name(), want.name())));
            }
        // The row that is not the focus entry has no dots.
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, 0), QColor(Qt::black));
    };
    checkEdges(true);
    // Once the view has lost the focus, the same edge pixels must all show the ground.
    mView->clearFocus();
    checkEdges(false);
}

void ListViewTest::emptyListShowsTheFocusInTheFirstRowPlace()
{
    const auto check = [this](bool focused) {
        const QImage image = shot();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // With no entries, the focus rectangle still takes the first row's place, y 0 to
                // 15, across the full width.
                const bool edge = y < 16 && (y == 0 || y == 15 || x == 0 || x == image.width() - 1);
                const QColor want = focused && edge && (x + y) % 2 == 0 ? Qt::white : Qt::black;
                QVERIFY2(image.pixelColor(x, y) == want,
                         qPrintable(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)));
            }
    };
    check(true);
    mView->clearFocus();
    check(false);
}

namespace {

constexpr int kCell = 8; // the advance of a whole-pixel fixed-pitch font at 13 pixels
// Text starts 2 pixels from the left edge, as in the paint test above.
constexpr int kTextLeft = 2;

// Scans column by column and returns the leftmost column holding any pixel other than `fill`, or
// -1 if the row is all fill.
int firstInkedColumn(const QImage& row, QColor fill)
{
    for (int x = 0; x < row.width(); ++x)
        for (int y = 0; y < row.height(); ++y)
            if (row.pixelColor(x, y) != fill)
                return x;
    return -1;
}

QImage cell(const QImage& row, int index)
{
    // Cell `index` spans kCell pixels from x = 2 + 8 × index. Cell 2, for example, is x 18 to 25.
    return row.copy(kTextLeft + index * kCell, 0, kCell, row.height());
}

} // namespace

// Whole-pixel advances in the list and the fields: every cell of a row of the same character is
// drawn alike, and the name column starts at the 37th cell.
void ListViewTest::textAdvancesWholePixels()
{
    // 51 characters must advance exactly 51 × 8 = 408 pixels in the list and in both edit fields,
    // with no fractional advance.
    for (const QWidget* widget :
         {static_cast<QWidget*>(mView), static_cast<QWidget*>(ui(*mWindow).objectEdit),
          static_cast<QWidget*>(ui(*mWindow).nameEdit)})
        QCOMPARE(QFontMetricsF(widget->font()).horizontalAdvance(QString(51, u'l')), 51.0 * kCell);

    // The leading spaces make the name line sort first. "Lena" comes after 36 spaces, so it is the
    // 37th cell.
    addLines({QString(51, u'l'), QString(36, u' ') + QStringLiteral("Lena")}); // sorts first
    mView->clearFocus();
    const QImage ells = row(1);
    for (int index = 1; index < 51; ++index)
        QVERIFY2(
            cell(ells, index) == cell(ells, 0),
            qPrintable(QStringLiteral("cell %1 is drawn otherwise than the first").arg(index)));
    const QImage name = row(0);
    const int start = firstInkedColumn(name, Qt::black);
    // The 37th cell spans x 2 + 36 × 8 = 290 up to 298, so the first ink must fall in that range.
    QVERIFY2(start >= kTextLeft + 36 * kCell && start < kTextLeft + 37 * kCell,
             qPrintable(QStringLiteral("the name starts at %1").arg(start)));
}

// A byte that the code page gives no printable character still takes one cell, drawn visibly,
// and moves nothing after it: the rest of the row is the plain row's, pixel for pixel.
void ListViewTest::everyByteTakesOneCell_data()
{
    QTest::addColumn<QByteArray>("byte");
    QTest::newRow("tab") << QByteArray("\t");
    QTest::newRow("soft hyphen") << QByteArray("\xad");
    QTest::newRow("start of heading") << QByteArray("\x01");
    QTest::newRow("escape") << QByteArray("\x1b");
    QTest::newRow("unit separator") << QByteArray("\x1f");
    QTest::newRow("delete") << QByteArray("\x7f");
    QTest::newRow("unassigned 0x81") << QByteArray("\x81");
    QTest::newRow("unassigned 0x9D") << QByteArray("\x9d");
}

void ListViewTest::everyByteTakesOneCell()
{
    QFETCH(QByteArray, byte);
    const std::string plain = lendlist::buildEntryLine("Dr ill", "Bob");
    std::string odd = plain;
    // Puts the byte under test in cell 2, over the line's third character.
    odd[2] = byte[0];
    mWindow->entries().addLine(plain);
    mWindow->entries().addLine(odd);
    mView->clearFocus();
    // The two lines differ only in one byte, so which one sorts first is looked up rather than
    // assumed.
    const int oddAt = mWindow->entries().lineAt(0) == odd ? 0 : 1;
    const QImage oddRow = row(oddAt);
    const QImage plainRow = row(1 - oddAt);

    // Cell 2 spans x 18 to 25. That is the only strip allowed to differ, and it is skipped below.
    const int cellLeft = kTextLeft + 2 * kCell;
    for (int x = 0; x < oddRow.width(); ++x) {
        if (x >= cellLeft && x < cellLeft + kCell)
            continue;
        for (int y = 0; y < oddRow.height(); ++y)
            QVERIFY2(
                oddRow.pixel(x, y) == plainRow.pixel(x, y),
                qPrintable(
                    QStringLiteral("pixel (%1, %2) differs from the plain row's").arg(x).arg(y)));
    }
    // The cell must not match the plain row's, which would mean the byte was drawn as blank.
    QVERIFY2(cell(oddRow, 2) != cell(plainRow, 2), "the byte is drawn as nothing");
}

// A line far longer than the row (a data file may hold one without any line end) shows its
// start, as a line of only that start would.
void ListViewTest::onlyTheVisibleStartOfALineIsDrawn()
{
    // The tab at byte 10 falls inside the 60-byte start that is kept below, so the two rows draw
    // it alike.
    std::string huge(4'000'000, 'W');
    huge[10] = '\t';
    mWindow->entries().addLine(huge);
    mWindow->entries().addLine(huge.substr(0, 60)); // sorts first, as the shorter
    mView->clearFocus();
    QCOMPARE(mWindow->entries().lineAt(0).size(), 60u);
    // The long line is at position 1 and its 60-byte start at position 0. Both rows must be
    // identical pixel for pixel.
    QVERIFY2(row(1) == row(0), "the long line's row differs from its start's");
}

// 105 pixels hold six whole rows and a 9-pixel strip of a seventh.
void ListViewTest::scrollBarOnlyWhileEntriesDoNotFitWhole()
{
    // Six entries fit in six whole rows, so no scroll bar shows and the viewport keeps its full
    // width.
    addLines({"a1", "a2", "a3", "a4", "a5", "a6"});
    QVERIFY(!mView->verticalScrollBar()->isVisible());
    QVERIFY(!mView->horizontalScrollBar()->isVisible());
    QCOMPARE(mView->viewport()->width(), 433);

    addLines({"a7"});
    // Selecting the seventh entry makes its 9-pixel strip show up as skin red at the bottom.
    setSelection({6}, 0);
    QTRY_VERIFY(mView->verticalScrollBar()->isVisible());
    QVERIFY(!mView->horizontalScrollBar()->isVisible());
    // The vertical bar takes its width from the viewport and does not add to the view's width.
    QCOMPARE(mView->viewport()->width() + mView->verticalScrollBar()->width(), 433);
    QCOMPARE(mView->viewport()->height(), 105);
    QImage image = shot();
    const int right = image.width() - 1;
    QCOMPARE(image.pixelColor(right, 95), QColor(Qt::black)); // sixth row, unselected
    for (int y = 96; y < 105; ++y)
        QCOMPARE(image.pixelColor(right, y), kSkinRed); // strip of the selected seventh

    // End moves the focus to entry 6. The top position becomes 1, so entries 1 to 6 are whole,
    // entry 6 at y 80 to 95, and the strip below it is black.
    QTest::keyClick(mView, Qt::Key_End);
    QCOMPARE(mView->topPosition(), 1);
    mView->clearFocus();
    image = shot();
    for (int y = 80; y < 96; ++y)
        QCOMPARE(image.pixelColor(right, y), kSkinRed);
    for (int y = 96; y < 105; ++y)
        QCOMPARE(image.pixelColor(right, y), QColor(Qt::black));

    // Back to six entries: the bar hides, and the top position returns to 0.
    mWindow->entries().deleteLine(0);
    QTRY_VERIFY(!mView->verticalScrollBar()->isVisible());
    QCOMPARE(mView->topPosition(), 0);
    QCOMPARE(mView->viewport()->width(), 433);
}

// The scroll bar on the dark skin: a dark groove, a handle and arrows that stand out from it
// clearly, drawn for the ratio of the screen (never a blown-up 1x drawing).
void ListViewTest::scrollBarInTheSkinsColours_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1x") << qreal(1);
    QTest::newRow("2x") << qreal(2);
}

void ListViewTest::scrollBarInTheSkinsColours()
{
    QFETCH(qreal, ratio);
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0'));
    addLines(lines);
    QScrollBar* bar = mView->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());

    // The image is sized in device pixels and filled with magenta first, so any pixel the bar
    // leaves unpainted stands out.
    QImage image(bar->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    bar->render(&image);

    // An option mirroring the bar's state, so that the style reports where the bar's parts lie.
    // `part` scales each rectangle to device pixels.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const auto part = [&](QStyle::SubControl control) {
        const QRect rect =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, control, bar);
        return QRect(rect.topLeft() * ratio, rect.size() * ratio);
    };
    // Grey levels inside a part, its outermost device pixel left out.
    const auto levels = [&](const QRect& rect) {
        // Leaves out each part's outermost ring of device pixels, where the edges or anti-aliasing
        // of neighbouring parts may show.
        std::vector<int> grey;
        for (int y = rect.top() + 1; y < rect.bottom(); ++y)
            for (int x = rect.left() + 1; x < rect.right(); ++x)
                grey.push_back(qGray(image.pixel(x, y)));
        std::sort(grey.begin(), grey.end());
        return grey;
    };
    // Takes the element at size / 2 of the sorted levels, so with an even count it is the upper of
    // the two middle values.
    const auto median = [](const std::vector<int>& grey) { return grey[grey.size() / 2]; };

    const std::vector<int> groove = levels(part(QStyle::SC_ScrollBarAddPage));
    // The groove is dark: its brightest pixel is at most grey 64.
    QVERIFY2(groove.back() <= 64,
             qPrintable(QStringLiteral("groove up to grey %1").arg(groove.back())));
    const std::vector<int> handle = levels(part(QStyle::SC_ScrollBarSlider));
    // The handle's typical grey must be at least 90 above the groove's brightest pixel.
    QVERIFY2(median(handle) - groove.back() >= 90,
             qPrintable(QStringLiteral("handle grey %1 on a groove of %2")
                            .arg(median(handle))
                            .arg(groove.back())));
    for (const QStyle::SubControl arrow :
         {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
        const std::vector<int> button = levels(part(arrow));
        // Each arrow button is dark on the whole, with a median of at most 64, while its arrow
        // reaches at least 120 above that median.
        QVERIFY2(median(button) <= 64 && button.back() - median(button) >= 120,
                 qPrintable(QStringLiteral("arrow up to grey %1 on a button of %2")
                                .arg(button.back())
                                .arg(median(button))));
    }

    // At 2x, an image in which every 2 × 2 block is a single colour would be a 1x drawing scaled
    // up. One block with differing pixels is enough to pass. At 1x there is nothing to check.
    bool ownPixels = ratio == 1;
    for (int y = 0; y + 1 < image.height() && !ownPixels; y += 2)
        for (int x = 0; x + 1 < image.width() && !ownPixels; x += 2)
            ownPixels = image.pixel(x, y) != image.pixel(x + 1, y) ||
                        image.pixel(x, y) != image.pixel(x, y + 1);
    QVERIFY2(ownPixels, "a blown-up 1x drawing");
}

void ListViewTest::clickTogglesTheEntryUnderThePointer_data()
{
    // `y` is measured in the viewport, and the row clicked is `top` + y / 16. For example, a `top`
    // of 10 and y 36 give 10 + 2 = entry 12.
    QTest::addColumn<Positions>("selected");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("y");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Positions>("selectedAfter");
    QTest::addColumn<int>("focusAfter");

    const Qt::KeyboardModifiers none;
    QTest::newRow("selects") << Positions{} << 0 << 0 << 20 << Qt::LeftButton << none
                             << Positions{1} << 1;
    QTest::newRow("clears a selected entry")
        << Positions{1, 4} << 0 << 0 << 31 << Qt::LeftButton << none << Positions{4} << 1;
    // Modifiers do not change what a click does: y 40 still toggles entry 2 and makes it the focus
    // entry.
    QTest::newRow("Shift changes nothing")
        << Positions{0} << 0 << 0 << 40 << Qt::LeftButton
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << Positions{0, 2} << 2;
    QTest::newRow("Ctrl changes nothing")
        << Positions{0, 2} << 2 << 0 << 0 << Qt::LeftButton
        << Qt::KeyboardModifiers(Qt::ControlModifier) << Positions{2} << 0;
    QTest::newRow("scrolled") << Positions{} << 0 << 10 << 36 << Qt::LeftButton << none
                              << Positions{12} << 12;
    QTest::newRow("strip of the seventh row")
        << Positions{} << 0 << 0 << 100 << Qt::LeftButton << none << Positions{6} << 6;
    // With `top` at 14, y 100 falls on row 6, which would be entry 20, and no such entry exists
    // among 0 to 19. Nothing changes.
    QTest::newRow("below the last row")
        << Positions{3} << 3 << 14 << 100 << Qt::LeftButton << none << Positions{3} << 3;
    QTest::newRow("right button") << Positions{3} << 3 << 0 << 20 << Qt::RightButton << none
                                  << Positions{3} << 3;
}

void ListViewTest::clickTogglesTheEntryUnderThePointer()
{
    QFETCH(Positions, selected);
    QFETCH(int, focus);
    QFETCH(int, top);
    QFETCH(int, y);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Positions, selectedAfter);
    QFETCH(int, focusAfter);
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0'));
    addLines(lines);
    setSelection(selected, focus);
    // The scroll bar's value is the top position.
    mView->verticalScrollBar()->setValue(top);

    QTest::mouseClick(mView->viewport(), button, modifiers, QPoint(50, y));
    QCOMPARE(selection(), selectedAfter);
    QCOMPARE(mWindow->entries().focusIndex(), focusAfter);
    QCOMPARE(mView->topPosition(), top); // a click scrolls nothing, even on the strip
}

// A real double click, through the window system layer: its first press toggles the entry and
// makes it the focus entry, its second press only opens the editor on that entry.
void ListViewTest::doubleClickOpensTheEntryForEditing_data()
{
    QTest::addColumn<bool>("wasSelected");
    QTest::newRow("unselected entry") << false;
    QTest::newRow("selected entry") << true;
}

void ListViewTest::doubleClickOpensTheEntryForEditing()
{
    QFETCH(bool, wasSelected);
    mWindow->entries().addLine(lendlist::buildEntryLine("Drill", "Bob"));
    mWindow->entries().addLine(lendlist::buildEntryLine("Ladder", "Eve"));
    mWindow->entries().addLine(lendlist::buildEntryLine("Saw", "Kim"));
    // The focus entry starts at 0, so that the double click is seen to move the focus to the entry
    // it lands on.
    setSelection(wasSelected ? Positions{1} : Positions{}, 0);
    QSignalSpy doubleClicks(mView, &EntryListView::doubleClicked);

    // y 24 falls on the second row, and Ladder sorts second among Drill, Ladder and Saw.
    const QPoint onLadder = mView->viewport()->mapTo(mWindow.get(), QPoint(60, 24));
    // Sent to the window handle, so the window system layer itself pairs the two presses into one
    // double click.
    QTest::mouseDClick(mWindow->windowHandle(), Qt::LeftButton, {}, onLadder);

    QCOMPARE(doubleClicks.count(), 1);
    // The first press toggles the entry and the second does not toggle it back, so a selected
    // Ladder ends up unselected and an unselected one selected.
    QCOMPARE(selection(), wasSelected ? Positions{} : Positions{1});
    QCOMPARE(mWindow->entries().focusIndex(), 1);
    QVERIFY(ui(*mWindow).editorPanel->isVisible());
    QCOMPARE(ui(*mWindow).objectEdit->text(), QStringLiteral("Ladder"));
    QCOMPARE(ui(*mWindow).nameEdit->text(), QStringLiteral("Eve"));
}

void ListViewTest::navigationKeysMoveOnlyTheFocus_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("top");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("focusAfter");
    QTest::addColumn<int>("topAfter");

    QTest::newRow("Down") << 0 << 0 << Qt::Key_Down << 1 << 0;
    // Entry 6 is past the six whole rows, so the top position moves to 1 to show it.
    QTest::newRow("Down past the sixth row scrolls") << 5 << 0 << Qt::Key_Down << 6 << 1;
    QTest::newRow("Down on the last entry") << 19 << 14 << Qt::Key_Down << 19 << 14;
    QTest::newRow("Up") << 4 << 0 << Qt::Key_Up << 3 << 0;
    QTest::newRow("Up above the top row scrolls") << 10 << 10 << Qt::Key_Up << 9 << 9;
    QTest::newRow("Up on the first entry") << 0 << 0 << Qt::Key_Up << 0 << 0;
    // The focus entry 14 ends up in the bottom whole row, so the top position becomes 14 - 5 = 9.
    QTest::newRow("Up from out of sight") << 15 << 0 << Qt::Key_Up << 14 << 9;
    QTest::newRow("Home") << 12 << 8 << Qt::Key_Home << 0 << 0;
    QTest::newRow("End") << 0 << 0 << Qt::Key_End << 19 << 14;
    QTest::newRow("Page Down: five rows") << 0 << 0 << Qt::Key_PageDown << 5 << 0;
    QTest::newRow("Page Down near the end") << 17 << 14 << Qt::Key_PageDown << 19 << 14;
    // Page Up moves the focus five entries, from 7 to 2, and 2 is already in sight at the top, so
    // nothing scrolls.
    QTest::newRow("Page Up: five rows") << 7 << 2 << Qt::Key_PageUp << 2 << 2;
    QTest::newRow("Page Up near the start") << 3 << 0 << Qt::Key_PageUp << 0 << 0;
}

void ListViewTest::navigationKeysMoveOnlyTheFocus()
{
    QFETCH(int, focus);
    QFETCH(int, top);
    QFETCH(Qt::Key, key);
    QFETCH(int, focusAfter);
    QFETCH(int, topAfter);
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0'));
    addLines(lines);
    // Entries 3 and 8 are selected before the key and must still be the only selected ones after
    // it.
    setSelection({3, 8}, focus);
    mView->verticalScrollBar()->setValue(top);

    QTest::keyClick(mView, key);
    QCOMPARE(mWindow->entries().focusIndex(), focusAfter);
    QCOMPARE(mView->topPosition(), topAfter);
    QCOMPARE(selection(), (Positions{3, 8}));
}

void ListViewTest::spaceTogglesTheFocusEntry()
{
    addLines({"apple", "pear", "plum"});
    setSelection({0}, 2);
    // Space toggles the focus entry 2 and leaves entry 0 as it was.
    press("0 SPACE");
    QCOMPARE(selection(), (Positions{0, 2}));
    // The second Space comes 1000 ms later, beyond the 500 ms pause that `typeToSearch` shows, and
    // toggles entry 2 back off.
    press("1000 SPACE");
    QCOMPARE(selection(), (Positions{0}));
    QCOMPARE(mWindow->entries().focusIndex(), 2);

    // On an empty list there is nothing to toggle, and no error.
    mWindow->entries().replaceAllLines({});
    // Space on an empty list must go through without an error.
    press("2000 SPACE");
    QCOMPARE(mWindow->entries().count(), 0);
}

void ListViewTest::typeToSearch_data()
{
    QTest::addColumn<Positions>("selected");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<Positions>("selectedAfter");
    QTest::addColumn<int>("focusAfter");

    // The list: 0 apple, 1 b, 2 b c, 3 Ball, 4 bob, 5 éclair, 6 orange, 7 zebra.
    QTest::newRow("bo within the pause")
        << Positions{} << 0 << QStringList{"0 b", "100 o"} << Positions{4} << 4;
    // At 499 ms the search still extends "b" to "bo". At 500 ms the "o" starts a new search, which
    // finds orange.
    QTest::newRow("499 ms still extends")
        << Positions{} << 0 << QStringList{"0 b", "499 o"} << Positions{4} << 4;
    QTest::newRow("500 ms starts anew")
        << Positions{} << 0 << QStringList{"0 b", "500 o"} << Positions{6} << 6;
    QTest::newRow("letter case ignored")
        << Positions{} << 0 << QStringList{"0 B", "10 O"} << Positions{4} << 4;
    QTest::newRow("the found line is the only selected")
        << Positions{0, 2, 6} << 0 << QStringList{"0 z"} << Positions{7} << 7;
    QTest::newRow("not found changes nothing")
        << Positions{2} << 4 << QStringList{"0 q"} << Positions{2} << 4;
    QTest::newRow("Backspace after a pause goes to the first entry")
        << Positions{2, 6} << 4 << QStringList{"0 BS"} << Positions{2, 6} << 0;
    // "bo" finds bob, and Backspace shortens it to "b", which finds entry 1, "b".
    QTest::newRow("Backspace removes the last character")
        << Positions{} << 0 << QStringList{"0 b", "100 o", "200 BS"} << Positions{1} << 1;
    // The search text is empty again: the focus goes to entry 0, while entry 1, selected by the
    // earlier "b", stays selected.
    QTest::newRow("Backspace emptying the text goes to the first entry")
        << Positions{} << 3 << QStringList{"0 b", "100 BS"} << Positions{1} << 0;
    QTest::newRow("Windows-1252 letter")
        << Positions{} << 0 << QStringList{"0 É"} << Positions{5} << 5;
    QTest::newRow("outside the code page feeds nothing")
        << Positions{} << 0 << QStringList{"0 b", "100 ж", "200 o"} << Positions{4} << 4;
    // "b" selects entry 1. Space then toggles it off and makes the search "b ", which finds "b c"
    // at entry 2.
    QTest::newRow("Space toggles, then feeds the search")
        << Positions{} << 0 << QStringList{"0 b", "100 SPACE"} << Positions{2} << 2;
    // Escape becomes part of the search text, so no line matches and the focus stays on entry 1.
    QTest::newRow("Escape feeds the search")
        << Positions{} << 0 << QStringList{"0 b", "100 ESC", "200 o"} << Positions{1} << 1;
    QTest::newRow("Enter feeds the search")
        << Positions{} << 0 << QStringList{"0 b", "100 ENTER", "200 o"} << Positions{1} << 1;
    QTest::newRow("Tab feeds nothing")
        << Positions{} << 0 << QStringList{"0 b", "100 TAB", "200 o"} << Positions{4} << 4;
}

void ListViewTest::typeToSearch()
{
    QFETCH(Positions, selected);
    QFETCH(int, focus);
    QFETCH(QStringList, keys);
    QFETCH(Positions, selectedAfter);
    QFETCH(int, focusAfter);
    // Added in reverse order. The sorted list is the one described by the comment in the data
    // function.
    addLines({"zebra", "orange", "éclair", "bob", "Ball", "b c", "b", "apple"});
    setSelection(selected, focus);
    // Starts scrolled to the top, so that the check below shows the search itself bringing the
    // entry into sight.
    mView->verticalScrollBar()->setValue(0);

    for (const QString& key : keys)
        press(key);
    QCOMPARE(selection(), selectedAfter);
    QCOMPARE(mWindow->entries().focusIndex(), focusAfter);
    // Whatever the search lands on is in sight, whole.
    QVERIFY(focusAfter >= mView->topPosition() && focusAfter < mView->topPosition() + 6);
}

void ListViewTest::wheelScrollsWithoutMovingTheFocus()
{
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0'));
    addLines(lines);
    const auto turn = [this](int degrees) {
        const QPointF at(50, 50);
        // Each degree is 8 units of angle delta, so 15 degrees is one notch of 120.
        QWheelEvent wheel(at, mView->viewport()->mapToGlobal(at), QPoint(), QPoint(0, degrees * 8),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(mView->viewport(), &wheel);
    };
    turn(-15);
    QCOMPARE(mView->topPosition(), 3); // three rows a notch
    for (int notch = 0; notch < 10; ++notch)
        turn(-15);
    // Ten more notches would reach 33 rows, but the top position stops at 14, where entries 14 to
    // 19 fill the six whole rows.
    QCOMPARE(mView->topPosition(), 14); // the last entry in the bottom row
    turn(15);
    QCOMPARE(mView->topPosition(), 11);
    QCOMPARE(mWindow->entries().focusIndex(), 0);
    QCOMPARE(selection(), Positions{});
}

// A list with an item for every entry, in sight or not: names, states and places; an item names
// the same entry after the list has scrolled, and after entries were deleted and added. (What
// it announces reaches nobody here: without a platform bridge, Qt hands such events to no one.)
void ListViewTest::showsItsRowsToAssistiveTechnology()
{
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0'));
    addLines(lines);
    setSelection({2}, 2);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(mView);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::Table);
    QCOMPARE(list->childCount(), 10);
    // Entry 6 is the 9-pixel strip at the bottom, so it counts as on screen. Entry 7 is entirely
    // below the viewport.
    QVERIFY(!list->child(6)->state().offscreen); // the strip of the seventh row
    QVERIFY(list->child(7)->state().offscreen);
    QAccessibleInterface* third = list->child(2);
    QVERIFY(third);
    QCOMPARE(third->role(), QAccessible::ListItem);
    QCOMPARE(third->text(QAccessible::Name), QStringLiteral("line 02"));
    QVERIFY(third->state().selected);
    QVERIFY(third->state().focused);
    QVERIFY(!list->child(3)->state().selected);
    QCOMPARE(list->focusChild(), third);
    QCOMPARE(list->indexOfChild(third), 2);
    // Entry 2 is the third row, at y 32 to 47 of the viewport, in global coordinates.
    const QRect place(mView->viewport()->mapToGlobal(QPoint(0, 32)),
                      QSize(mView->viewport()->width(), 16));
    QCOMPARE(third->rect(), place);
    QCOMPARE(list->childAt(place.center().x(), place.center().y()), third);

    QAccessibleInterface* last = list->child(9);
    // End moves the focus to entry 9 and scrolls it into sight, so entry 2 goes out of sight.
    QTest::keyClick(mView, Qt::Key_End);
    QCOMPARE(list->childCount(), 10);
    // Each `child` call must return the same interface object as before the scroll.
    QCOMPARE(list->child(2), third);
    QCOMPARE(third->text(QAccessible::Name), QStringLiteral("line 02"));
    QVERIFY(third->state().offscreen);
    QCOMPARE(list->focusChild(), last);
    QVERIFY(!last->state().offscreen);
    QCOMPARE(list->indexOfChild(last), 9);
    QVERIFY(!list->child(10));

    // An item stands for its entry: deletes and adds around it move it to the entry's new
    // position, and the entry taking a deleted one's place is another item.
    QAccessibleInterface* fourth = list->child(3);
    mWindow->entries().deleteLine(2);
    QCOMPARE(list->child(2), fourth);
    QCOMPARE(list->indexOfChild(fourth), 2);
    QCOMPARE(fourth->text(QAccessible::Name), QStringLiteral("line 03"));
    addLines({QStringLiteral("line 00a")});
    QCOMPARE(list->child(3), fourth);
    QCOMPARE(list->child(9), last);
    QCOMPARE(last->text(QAccessible::Name), QStringLiteral("line 09"));
    QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("line 00a"));

    // Several deleted at once, around them, and brought back by undo.
    QAccessibleInterface* fifth = list->child(4);
    QAccessibleInterface* seventh = list->child(6);
    setSelection({0, 3, 5, 8}, 0);
    mWindow->deleteSelected();
    QCOMPARE(list->childCount(), 6);
    QCOMPARE(list->child(2), fifth);
    QCOMPARE(list->child(3), seventh);
    QCOMPARE(list->child(5), last);
    // Undo restores all ten entries, and each item goes back to its entry's old position.
    mWindow->undo();
    QCOMPARE(list->child(4), fifth);
    QCOMPARE(list->child(6), seventh);
    QCOMPARE(list->child(9), last);
    QCOMPARE(seventh->text(QAccessible::Name), QStringLiteral("line 06"));
    QCOMPARE(list->child(8)->text(QAccessible::Name), QStringLiteral("line 08"));
}

int main(int argc, char** argv)
{
    // The program's own `Application` is created before the tests run and lives until they have
    // all finished.
    Application application(argc, argv);
    ListViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "list_view_test.moc"
