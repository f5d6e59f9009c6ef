#include "data_file/background_load.h"

#include "data_file/thread_without_signals.h"

#include <system_error>
#include <unicode/putil.h>
#include <unicode/uloc.h>

namespace lendlist {

BackgroundLoad::BackgroundLoad(std::string fileName)
    : mLoaded{std::make_unique<DataFile>(std::move(fileName)), std::make_unique<EntryList>(), {}}
{
    if (!mLoaded.file->exists())
        return; // nothing to load: take() finds that out again at no cost
    // ICU works out its default locale and its data's folder once, from the C library's locale
    // and the environment: done here, so that the loading thread never reads either while the
    // caller's thread changes them (a toolkit starting up may do both).
    uloc_getDefault();
    u_getDataDirectory();
    try {
        mThread = threadWithoutSignals([this] { run(); });
    } catch (const std::system_error&) { // no thread: take() loads
    }
}

void BackgroundLoad::run() noexcept
{
    try {
        mLoaded.file->load(*mLoaded.list);
    } catch (...) {
        mLoaded.error = std::current_exception();
    }
}

BackgroundLoad::Loaded BackgroundLoad::take()
{
    if (mThread.joinable())
        mThread.join();
    else if (mLoaded.list)
        run();
    return std::move(mLoaded);
}

} // namespace lendlist
