#pragma once

#include "store/store_error.h"

#include <functional>
#include <string>

namespace lendlist::testing {

// The message of the StoreError the action throws, or "no error".
inline std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const StoreError& error) {
        return error.what();
    }
    return "no error";
}

} // namespace lendlist::testing
