// Loads and saves the data file in the working directory, step by step as the arguments say,
// so that tests can do it as another user, under limits or on another file system.
//
//   load        load Data.bvk into the list
//   save        save the list to Data.bvk
//   add=TEXT    add one line to the list
//   many=N      add N entry lines
//
// load and save print one line each: "ok" or the error's message.

#include "store/data_file.h"
#include "store/entry_line.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace lendlist;

namespace {

template <typename Action> void report(Action action)
{
    try {
        action();
        std::puts("ok");
    } catch (const StoreError& error) {
        std::puts(error.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    EntryList list{Collation("")};
    DataFile file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view step = argv[i];
        if (step == "load") {
            report([&] { file.load(list); });
        } else if (step == "save") {
            report([&] { file.save(list); });
        } else if (step.starts_with("add=")) {
            list.addLine(step.substr(4));
        } else if (step.starts_with("many=")) {
            const long count = std::strtol(argv[i] + 5, nullptr, 10);
            for (long n = 0; n < count; ++n)
                list.addLine(buildEntryLine("object " + std::to_string(n), "name"));
        } else {
            std::fprintf(stderr, "store_probe: unknown step %s\n", argv[i]);
            return 2;
        }
    }
    std::fflush(stdout);
    return 0;
}
