// The entry list view of a main window that holds 1,000,000 entries: a full repaint, and each
// key or click together with the repaint it causes. One frame is about 16 ms. A line of ten
// megabytes (a data file without line ends) in sight paints as fast as one of 51 bytes. A click
// and the delete command, and their undo, also in a window of 1,000 entries: the long list
// should cost them little more; and keys once assistive technology has asked for an entry.

#include "application.h"
#include "built_in_font.h"
#include "main_window.h"
#include "widgets/entry_list_view.h"
#include "window_controls.h"

#include "store/entry_line.h"

#include <QAccessible>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace lendlist;

using lendlist::testing::ui;

namespace {

constexpr int kEntries = 1'000'000;

std::vector<std::string> makeLines(int count)
{
    static const char* const objects[] = {
        "Anvil",  "Book",      "Camera",    "Drill",  "Easel",  "Flute", "Guitar",
        "Hammer", "Iron",      "Jacket",    "Kettle", "Ladder", "Mixer", "Novel",
        "Oven",   "Projector", "Quilt",     "Rake",   "Saw",    "Tent",  "Umbrella",
        "Violin", "Wrench",    "Xylophone", "Yoke",   "Zither"};
    static const char* const names[] = {"Ann",    "Bob",  "Chlo\xe9", "Dan",     "Eve", "Fritz",
                                        "G\xfcl", "Hana", "Ines",     "J\xf6rg", "Kim", "Lea"};
    std::vector<std::string> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.push_back(lendlist::buildEntryLine(std::string(objects[i % 26]) + ' ' +
                                                     std::to_string((i * 7919L) % 1'000'003),
                                                 names[i % 12]));
    return lines;
}

// One main window with that many entries, its list view focused, shared by the benchmarks.
struct Window {
    explicit Window(int count)
    {
        QDir::setCurrent(folder.path());
        mainWindow = std::make_unique<MainWindow>();
        view = ui(*mainWindow).entryList;
        view->setClock([this] { return now; });
        mainWindow->entries().replaceAllLines(makeLines(count));
        mainWindow->show();
        mainWindow->activateWindow();
        view->setFocus();
        frame = QImage(view->viewport()->size(), QImage::Format_RGB32);
    }

    void repaint() { view->viewport()->render(&frame); }

    void key(int key, const QString& text = {})
    {
        now += std::chrono::seconds(1); // every character starts a new search
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(view, &press);
    }

    void click(int y)
    {
        const QPointF at(100, y);
        QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &release);
    }

    QTemporaryDir folder;
    std::unique_ptr<MainWindow> mainWindow;
    EntryListView* view = nullptr;
    std::chrono::milliseconds now{0};
    QImage frame;
};

Window* window = nullptr;      // a million entries
Window* smallWindow = nullptr; // a thousand

Window* windowFor(const benchmark::State& state)
{
    return state.range(0) == kEntries ? window : smallWindow;
}

// Halfway down the list, nothing selected.
lendlist::EntryList& readyForDelete(Window* target)
{
    lendlist::EntryList& entries = target->mainWindow->entries();
    const int middle = entries.count() / 2;
    entries.selectOnly(middle);
    entries.toggleSelection(middle);
    target->view->verticalScrollBar()->setValue(middle);
    return entries;
}

void moveTo(int position)
{
    window->mainWindow->entries().moveFocus(position);
    window->view->verticalScrollBar()->setValue(position);
}

void BM_PaintFullView(benchmark::State& state)
{
    moveTo(kEntries / 2);
    window->mainWindow->entries().toggleSelection(kEntries / 2 + 1);
    for (auto _ : state)
        window->repaint();
}
BENCHMARK(BM_PaintFullView)->Unit(benchmark::kMicrosecond);

// The same view with one line of 10 MB among the rows in sight, selected.
void BM_PaintHugeLine(benchmark::State& state)
{
    std::string huge(10'000'000, 'w');
    huge[3] = '\t';
    lendlist::EntryList& entries = window->mainWindow->entries();
    const int position = entries.addLine("Mixer 5" + huge);
    moveTo(position - 2);
    entries.toggleSelection(position);
    for (auto _ : state)
        window->repaint();
    entries.deleteLine(position);
}
BENCHMARK(BM_PaintHugeLine)->Unit(benchmark::kMicrosecond);

void BM_KeyDownUp(benchmark::State& state)
{
    moveTo(kEntries / 2);
    bool down = true;
    for (auto _ : state) {
        window->key(down ? Qt::Key_Down : Qt::Key_Up);
        window->repaint();
        down = !down;
    }
}
BENCHMARK(BM_KeyDownUp)->Unit(benchmark::kMicrosecond);

void BM_KeyEndHome(benchmark::State& state)
{
    bool end = true;
    for (auto _ : state) {
        window->key(end ? Qt::Key_End : Qt::Key_Home);
        window->repaint();
        end = !end;
    }
}
BENCHMARK(BM_KeyEndHome)->Unit(benchmark::kMicrosecond);

void BM_KeyPageDown(benchmark::State& state)
{
    moveTo(0);
    for (auto _ : state) {
        window->key(Qt::Key_PageDown);
        window->repaint();
    }
}
BENCHMARK(BM_KeyPageDown)->Unit(benchmark::kMicrosecond);

// Space toggles the focus entry, then searches for " ", which no line begins with.
void BM_KeySpace(benchmark::State& state)
{
    moveTo(kEntries / 2);
    for (auto _ : state) {
        window->key(Qt::Key_Space, QStringLiteral(" "));
        window->repaint();
    }
}
BENCHMARK(BM_KeySpace)->Unit(benchmark::kMicrosecond);

// A found line becomes the only selected one: every other flag is cleared.
void BM_TypeToSearchFound(benchmark::State& state)
{
    const QString letters = QStringLiteral("bdhlmstwz");
    int next = 0;
    for (auto _ : state) {
        const QChar letter = letters[next++ % letters.size()];
        window->key(Qt::Key_A + (letter.unicode() - u'a'), QString(letter));
        window->repaint();
    }
}
BENCHMARK(BM_TypeToSearchFound)->Unit(benchmark::kMicrosecond);

// No object begins with a digit.
void BM_TypeToSearchNotFound(benchmark::State& state)
{
    moveTo(kEntries / 2);
    for (auto _ : state) {
        window->key(Qt::Key_9, QStringLiteral("9"));
        window->repaint();
    }
}
BENCHMARK(BM_TypeToSearchNotFound)->Unit(benchmark::kMicrosecond);

// No line begins with "é", but every "Easel" line (one in 26) sorts among those that would.
void BM_TypeToSearchAccentNotFound(benchmark::State& state)
{
    moveTo(kEntries / 2);
    for (auto _ : state) {
        window->key(Qt::Key_Eacute, QStringLiteral("\u00e9"));
        window->repaint();
    }
}
BENCHMARK(BM_TypeToSearchAccentNotFound)->Unit(benchmark::kMicrosecond);

// Escape and Enter are typed characters too; no line begins with them.
void BM_TypeEscape(benchmark::State& state)
{
    moveTo(kEntries / 2);
    for (auto _ : state) {
        window->key(Qt::Key_Escape, QStringLiteral("\x1b"));
        window->repaint();
    }
}
BENCHMARK(BM_TypeEscape)->Unit(benchmark::kMicrosecond);

void BM_Click(benchmark::State& state)
{
    moveTo(kEntries / 2);
    for (auto _ : state) {
        window->click(40);
        window->repaint();
    }
}
BENCHMARK(BM_Click)->Unit(benchmark::kMicrosecond);

// A click on an entry and the delete command, as the user deletes one entry, with the repaint.
// The entry goes back untimed.
void clickDelete(benchmark::State& state, Window* target)
{
    lendlist::EntryList& entries = readyForDelete(target);
    const std::string line = entries.lineAt(target->view->topPosition() + 2);
    for (auto _ : state) {
        target->click(40);
        target->mainWindow->deleteSelected();
        target->repaint();
        state.PauseTiming();
        entries.addLine(line);
        state.ResumeTiming();
    }
}
void BM_ClickDelete(benchmark::State& state) { clickDelete(state, windowFor(state)); }
BENCHMARK(BM_ClickDelete)->Arg(1'000)->Arg(kEntries)->Unit(benchmark::kMicrosecond);

// Undo of that delete, with the repaint. The click and the delete, and the click that unselects
// the entry brought back, are untimed.
void BM_UndoDelete(benchmark::State& state)
{
    Window* target = windowFor(state);
    readyForDelete(target);
    for (auto _ : state) {
        state.PauseTiming();
        target->click(40);
        target->mainWindow->deleteSelected();
        target->repaint();
        state.ResumeTiming();
        target->mainWindow->undo();
        target->repaint();
        state.PauseTiming();
        target->click(40);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoDelete)->Arg(1'000)->Arg(kEntries)->Unit(benchmark::kMicrosecond);

// Down and Up again, and a click and delete, once assistive technology has asked for an entry's
// item: from then on the view follows each change, to keep each item with its entry and to tell
// what was removed, added, selected; a change of lines costs it a pass over the list. Registered
// last, since the view keeps doing so.
void BM_KeyDownUpWithEntryItems(benchmark::State& state)
{
    Window* target = windowFor(state);
    target->mainWindow->entries().moveFocus(target->mainWindow->entries().count() / 2);
    QAccessible::queryAccessibleInterface(target->view)->child(0);
    bool down = true;
    for (auto _ : state) {
        target->key(down ? Qt::Key_Down : Qt::Key_Up);
        target->repaint();
        down = !down;
    }
}
BENCHMARK(BM_KeyDownUpWithEntryItems)->Arg(1'000)->Arg(kEntries)->Unit(benchmark::kMicrosecond);

void BM_ClickDeleteWithEntryItems(benchmark::State& state)
{
    Window* target = windowFor(state);
    QAccessible::queryAccessibleInterface(target->view)->child(0);
    clickDelete(state, target);
}
BENCHMARK(BM_ClickDeleteWithEntryItems)->Arg(1'000)->Arg(kEntries)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    useBuiltInFont();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Window shared(kEntries);
    window = &shared;
    Window small(1'000);
    smallWindow = &small;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
