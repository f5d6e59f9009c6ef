// Loads and saves the data file in the working directory, step by step as the arguments say,
// so that tests can do it as another user, under limits or on another file system.
//
//   load        load Data.bvk into the list
//   save        save the list to Data.bvk
//   add=TEXT    add one line to the list
//   many=N      add N entry lines
//   memory=MB   limit the address space to what is in use now and MB megabytes more
//   remove=PATH remove a file (to free space, say)
//
// load and save print one line each: "ok" or the error's message; then load prints what the
// user is told beside, a line "warning: ..." each.

#include "data_file/data_file.h"
#include "store/entry_line.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/resource.h>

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

// The address space in use, from the kernel's account of this process.
long long virtualBytes()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    long long kilobytes = 0;
    while (status >> field)
        if (field == "VmSize:" && status >> kilobytes)
            break;
    return kilobytes * 1024;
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
            for (const std::string& warning : file.takeWarnings())
                std::printf("warning: %s\n", warning.c_str());
        } else if (step == "save") {
            report([&] { file.save(list); });
        } else if (step.starts_with("add=")) {
            list.addLine(step.substr(4));
        } else if (step.starts_with("many=")) {
            const long count = std::strtol(argv[i] + 5, nullptr, 10);
            for (long n = 0; n < count; ++n)
                list.addLine(buildEntryLine("object " + std::to_string(n), "name"));
        } else if (step.starts_with("remove=")) {
            std::remove(argv[i] + 7);
        } else if (step.starts_with("memory=")) {
            const rlim_t limit =
                static_cast<rlim_t>(virtualBytes()) +
                static_cast<rlim_t>(std::strtol(argv[i] + 7, nullptr, 10)) * 1024 * 1024;
            const rlimit space{limit, limit};
            if (::setrlimit(RLIMIT_AS, &space) != 0) {
                std::perror("store_probe: setrlimit");
                return 2;
            }
        } else {
            std::fprintf(stderr, "store_probe: unknown step %s\n", argv[i]);
            return 2;
        }
    }
    std::fflush(stdout);
    return 0;
}
