#pragma once

#include <string>
#include <vector>

namespace lendlist::testing {

// The text a save writes for these lines: every line followed by CR LF.
inline std::string joinDataText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace lendlist::testing
