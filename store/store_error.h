#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace lendlist {

// Every failure of the data side. The message is the text the user sees; the cause, where the
// system gave one, is the system's own error text ("Permission denied"), shown beside it.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& message, std::string cause = {})
        : std::runtime_error(message)
        , mCause(std::move(cause))
    {
    }

    const std::string& cause() const noexcept { return mCause; }

private:
    std::string mCause;
};

inline std::string systemErrorText(int error) { return std::generic_category().message(error); }

inline StoreError listIndexError(long long position)
{
    return StoreError("List index out of bounds (" + std::to_string(position) + ")");
}

inline StoreError insertError() { return StoreError("Unable to insert a line"); }

} // namespace lendlist
