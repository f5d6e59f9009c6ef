#pragma once

#include "data_file/data_file.h"
#include "store/entry_list.h"

#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace lendlist {

// The data file's load on a thread of its own, so that the caller goes on meanwhile: the
// program connects to the window system while its list loads, and waits for the list when it
// needs it.
//
// The file and the list are made on the caller's thread (the list's collation takes its locale
// from the environment there) and are touched by nothing else until take() has handed them
// back. Without a file no thread is started; where none can be, take() loads on the caller's
// thread instead.
class BackgroundLoad {
public:
    explicit BackgroundLoad(std::string fileName = kDataFileName);
    ~BackgroundLoad() = default; // waits for the load
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    struct Loaded {
        std::unique_ptr<DataFile> file;
        std::unique_ptr<EntryList> list; // what could be read, also after an error
        std::exception_ptr error;        // what the load threw, if it threw
    };
    // Waits for the load to end and hands over what it made; once only.
    Loaded take();

private:
    void run() noexcept;

    Loaded mLoaded;
    std::jthread mThread; // after mLoaded, so that it is joined before that goes
};

} // namespace lendlist
