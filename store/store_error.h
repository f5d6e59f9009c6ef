#pragma once

#include <stdexcept>
#include <string>

namespace lendlist {

// Every failure of the data side. The message is the text the user sees.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline StoreError listIndexError(long long position)
{
    return StoreError("List index out of bounds (" + std::to_string(position) + ")");
}

inline StoreError insertError() { return StoreError("Unable to insert a line"); }

} // namespace lendlist
