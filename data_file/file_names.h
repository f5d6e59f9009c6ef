#pragma once

#include <cerrno>
#include <string>

namespace lendlist {

// The folder that holds a path as written: "." for a bare name.
inline std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Tries `attempt` with base, base-2, base-3, ... while the name is taken (errno EEXIST), so that
// a new file never replaces an earlier one. Returns the name that worked, or an empty one with
// errno set.
template <typename Attempt>
std::string underFreeName(const std::string& base, const Attempt& attempt)
{
    for (int number = 1; number < 1000; ++number) {
        const std::string name = number == 1 ? base : base + "-" + std::to_string(number);
        if (attempt(name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace lendlist
