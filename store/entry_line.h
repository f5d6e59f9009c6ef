#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lendlist {

inline constexpr std::size_t kObjectWidth = 35;
inline constexpr std::size_t kNameWidth = 15;

struct EntryFields {
    std::string object;
    std::string name;
    bool operator==(const EntryFields&) const = default;
};

// Pads both texts with spaces to their widths and joins them with one space. Longer texts are
// kept whole, never cut.
std::string buildEntryLine(std::string_view object, std::string_view name);

// The inverse for lines of any length: the object field is bytes 1-35 and the name field bytes
// 37-51, each without its trailing spaces. Byte 36 and everything after 51 belong to neither.
EntryFields splitEntryLine(std::string_view line);

} // namespace lendlist
