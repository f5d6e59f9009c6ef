/*
 * Converts between an entry's object and name fields and one fixed-column line. Building pads each
 * field to its width, with one space between. Splitting cuts the same columns and trims their
 * trailing spaces.
 */
#include "store/entry_line.h"

namespace lendlist {
namespace {

std::string paddedTo(std::string_view text, std::size_t width)
{
    std::string padded(text);
    if (padded.size() < width)
        padded.append(width - padded.size(), ' ');
    return padded;
}

std::string withoutTrailingSpaces(std::string_view text)
{
    const auto last = text.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view{}
                                                      : text.substr(0, last + 1));
}

std::string_view slice(std::string_view line, std::size_t from, std::size_t width)
{
    // A line that ends before the field starts gives an empty field. A 20-byte line, for example,
    // has no name bytes at offset 36. substr also stops at the line's end.
    return from < line.size() ? line.substr(from, width) : std::string_view{};
}

} // namespace

std::string buildEntryLine(std::string_view object, std::string_view name)
{
    return paddedTo(object, kObjectWidth) + ' ' + paddedTo(name, kNameWidth);
}

EntryFields splitEntryLine(std::string_view line)
{
    // The name starts at offset 36, which is kObjectWidth + 1, so the separating space belongs to
    // neither field.
    return {withoutTrailingSpaces(slice(line, 0, kObjectWidth)),
            withoutTrailingSpaces(slice(line, kObjectWidth + 1, kNameWidth))};
}

} // namespace lendlist
