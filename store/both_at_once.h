#pragma once

#include <exception>
#include <system_error>
#include <thread>

namespace lendlist {

// Runs `first` on a thread of its own while `second` runs here, and returns once both are done;
// an error of either is thrown here. Where no thread can be had, one runs after the other.
template <typename First, typename Second> void bothAtOnce(const First& first, const Second& second)
{
    std::exception_ptr failed;
    std::thread thread;
    try {
        thread = std::thread([&first, &failed] {
            try {
                first();
            } catch (...) {
                failed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
    }
    try {
        second();
    } catch (...) {
        if (thread.joinable())
            thread.join();
        throw;
    }
    if (thread.joinable())
        thread.join();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace lendlist
