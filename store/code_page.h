#pragma once

#include <optional>
#include <string>
#include <string_view>

// The entry text is 8-bit Windows-1252. These are the only conversions between it and Unicode.
namespace lendlist::cp1252 {

char16_t toUnicode(unsigned char byte);
std::u16string toUnicode(std::string_view bytes);

// The byte for a Unicode character, or nothing when the code page cannot hold it.
std::optional<unsigned char> fromUnicode(char32_t character);

// The lower-case partner of a byte within the code page (ä for Ä, š for Š), or the byte itself.
unsigned char foldCase(unsigned char byte);

bool beginsWithIgnoringCase(std::string_view text, std::string_view prefix);

} // namespace lendlist::cp1252
