// The entry list and the data file at 1,000, 100,000 and 1,000,000 entry lines.
//
// Medians of several runs: store_bench --benchmark_repetitions=5
//                                      --benchmark_report_aggregates_only=true

#include "sample_lines.h"

#include "data_file/data_file.h"
#include "store/entry_history.h"
#include "store/entry_list.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace lendlist;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Every list in these benchmarks is built with this collation rather than the environment's, so
// each run sorts the same way.
constexpr char kLocale[] = "en_US";

// Generates each count's sample once, on first request, and caches it; try_emplace inserts an
// empty vector that is filled only when it is new. References returned earlier stay valid, because
// std::map never moves its elements.
const Lines& sampleOf(int count)
{
    static std::map<int, Lines> samples;
    auto [it, added] = samples.try_emplace(count);
    if (added)
        it->second = bench::sampleLines(static_cast<std::size_t>(count));
    return it->second;
}

EntryList fullList(int count)
{
    // Returned by value, so each benchmark starts from its own fresh list.
    EntryList list{Collation(kLocale)};
    list.replaceAllLines(sampleOf(count));
    return list;
}

// A temporary working directory for the file benchmarks.
class Folder {
public:
    Folder()
        : mPrevious(fs::current_path())
    {
        // mkdtemp replaces the XXXXXX with unique characters and creates the directory. If that
        // fails, the whole run aborts instead of writing into the current directory.
        std::string pattern = (fs::temp_directory_path() / "store-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mPath = pattern;
        // DataFile reads and writes kDataFileName relative to the working directory, so that file
        // lands in this folder.
        fs::current_path(mPath);
    }
    ~Folder()
    {
        // The previous directory is restored first, so the folder is no longer the working
        // directory when it is removed.
        fs::current_path(mPrevious);
        fs::remove_all(mPath);
    }

private:
    fs::path mPrevious;
    fs::path mPath;
};

void replaceAllLines(benchmark::State& state, int count)
{
    const Lines& lines = sampleOf(count);
    EntryList list{Collation(kLocale)};
    for (auto _ : state)
        list.replaceAllLines(lines);
    // Counts lines, not calls: for example, 3 iterations at 100,000 report 300,000 items.
    state.SetItemsProcessed(state.iterations() * count);
}

// One line after another into a full list, as the user adds them. The list grows by the
// number of iterations, which are kept small against its size.
void addLine(benchmark::State& state, int count)
{
    EntryList list = fullList(count);
    // A different seed from the loaded sample gives a separate set of lines to add. The index
    // wraps at 4096.
    const Lines more = bench::sampleLines(4096, 7);
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.addLine(more[next++ % more.size()]));
}

// The first line added after loading, when the list has no room to spare yet.
void addLineAfterLoad(benchmark::State& state, int count)
{
    EntryList list{Collation(kLocale)};
    const Lines more = bench::sampleLines(1, 7);
    for (auto _ : state) {
        state.PauseTiming();
        // The list is reloaded before every timed add, so each add is the first one after a load.
        list.replaceAllLines(sampleOf(count));
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.addLine(more[0]));
    }
}

// Prefixes of three letters as the user types them, in lower case: of existing lines, or made
// to sort among them without matching any (no sample word holds a digit).
Lines prefixesOf(int count, bool hits)
{
    const Lines& lines = sampleOf(count);
    Lines prefixes;
    for (std::size_t i = 0; i < 1024; ++i) {
        std::string prefix = lines[(i * 7919) % lines.size()].substr(0, 3);
        for (char& c : prefix)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // The first two letters are kept, so the prefix still sorts among real lines.
        if (!hits)
            prefix[2] = '7';
        prefixes.push_back(prefix);
    }
    return prefixes;
}

void findByPrefix(benchmark::State& state, int count, bool hits)
{
    const EntryList list = fullList(count);
    const Lines prefixes = prefixesOf(count, hits);
    // Before timing, checks that every prefix finds a line or misses as asked. On the first wrong
    // result the benchmark is marked as failed and ends without timing anything.
    for (const std::string& prefix : prefixes)
        if (list.findByPrefix(prefix).has_value() != hits) {
            state.SkipWithError(("unexpected result for " + prefix).c_str());
            return;
        }
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.findByPrefix(prefixes[next++ % prefixes.size()]));
}

// The sample lines, every other one selected.
void loadHalfSelected(EntryList& list, int count)
{
    list.replaceAllLines(sampleOf(count));
    // Selects positions 0, 2, 4 and so on: 500 of 1,000 lines.
    for (int position = 0; position < count; position += 2)
        list.toggleSelection(position);
}

void deleteSelectedLines(benchmark::State& state, int count)
{
    EntryList list{Collation(kLocale)};
    for (auto _ : state) {
        state.PauseTiming();
        loadHalfSelected(list, count);
        state.ResumeTiming();
        list.deleteSelectedLines();
    }
}

// The same through the undo history, as the program deletes: the lines go into the history.
void historyDeleteSelectedLines(benchmark::State& state, int count)
{
    EntryList list{Collation(kLocale)};
    for (auto _ : state) {
        state.PauseTiming();
        loadHalfSelected(list, count);
        // A fresh history over the just-loaded list, built untimed on every iteration.
        EntryHistory history(list);
        state.ResumeTiming();
        history.deleteSelectedLines();
    }
}

// Undo of that delete: every other line comes back, selected.
void undoDeleteSelectedLines(benchmark::State& state, int count)
{
    EntryList list{Collation(kLocale)};
    for (auto _ : state) {
        state.PauseTiming();
        loadHalfSelected(list, count);
        EntryHistory history(list);
        history.deleteSelectedLines();
        state.ResumeTiming();
        history.undo();
    }
}

// One line in the middle selected and deleted, as by a click and the delete command; it goes
// back untimed.
void deleteSelectedOne(benchmark::State& state, int count)
{
    EntryList list = fullList(count);
    const int middle = count / 2;
    const std::string line = list.lineAt(middle);
    for (auto _ : state) {
        // Selects the middle line so that deleteSelectedLines removes only it.
        list.toggleSelection(middle);
        list.deleteSelectedLines();
        state.PauseTiming();
        list.addLine(line);
        state.ResumeTiming();
    }
}

void undoDeleteOne(benchmark::State& state, int count)
{
    EntryList list = fullList(count);
    EntryHistory history(list);
    const int middle = count / 2;
    for (auto _ : state) {
        state.PauseTiming();
        list.toggleSelection(middle);
        history.deleteSelectedLines();
        state.ResumeTiming();
        history.undo();
        state.PauseTiming();
        // The undone line comes back selected, and this clears its flag for the next delete.
        list.toggleSelection(middle);
        state.ResumeTiming();
    }
}

void save(benchmark::State& state, int count)
{
    const Folder folder;
    EntryList list = fullList(count);
    DataFile file;
    for (auto _ : state)
        file.save(list);
    // Bytes are iterations times the size of the last file saved.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(kDataFileName)));
}

// The file as the program writes it: sorted.
void load(benchmark::State& state, int count)
{
    const Folder folder;
    EntryList full = fullList(count);
    // Saved once, untimed, so every load reads the file in the order the program writes it.
    DataFile().save(full);
    EntryList list{Collation(kLocale)};
    for (auto _ : state)
        DataFile().load(list);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(kDataFileName)));
}

// For example, ("Save", 1000) gives "Save/1000".
std::string nameOf(const char* benchmark, int count)
{
    std::string name = benchmark;
    name += '/';
    name += std::to_string(count);
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Registers every benchmark once for each size, with the size as a suffix on the name.
    for (const int count : {1'000, 100'000, 1'000'000}) {
        const bool large = count >= 1'000'000;
        benchmark::RegisterBenchmark(nameOf("ReplaceAllLines", count).c_str(), replaceAllLines,
                                     count)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(nameOf("AddLine", count).c_str(), addLine, count)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(std::min(count / 10, 1000));
        benchmark::RegisterBenchmark(nameOf("AddLineAfterLoad", count).c_str(), addLineAfterLoad,
                                     count)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(large              ? 1
                         : count >= 100'000 ? 5
                                            : 200);
        benchmark::RegisterBenchmark(nameOf("FindByPrefixHit", count).c_str(), findByPrefix, count,
                                     true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(nameOf("FindByPrefixMiss", count).c_str(), findByPrefix, count,
                                     false)
            ->Unit(benchmark::kMicrosecond);
        // Each run rebuilds the list untimed, which takes seconds at a million lines.
        benchmark::RegisterBenchmark(nameOf("DeleteSelectedHalf", count).c_str(),
                                     deleteSelectedLines, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(large              ? 1
                         : count >= 100'000 ? 5
                                            : 200);
        benchmark::RegisterBenchmark(nameOf("HistoryDeleteSelectedHalf", count).c_str(),
                                     historyDeleteSelectedLines, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(large              ? 1
                         : count >= 100'000 ? 5
                                            : 200);
        benchmark::RegisterBenchmark(nameOf("UndoDeleteSelectedHalf", count).c_str(),
                                     undoDeleteSelectedLines, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(large              ? 1
                         : count >= 100'000 ? 5
                                            : 200);
        benchmark::RegisterBenchmark(nameOf("DeleteSelectedOne", count).c_str(), deleteSelectedOne,
                                     count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(nameOf("UndoDeleteOne", count).c_str(), undoDeleteOne, count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(nameOf("Save", count).c_str(), save, count)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(nameOf("Load", count).c_str(), load, count)
            ->Unit(benchmark::kMillisecond);
    }
    // Runs the registered benchmarks, or only those matched by a --benchmark_filter argument.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
