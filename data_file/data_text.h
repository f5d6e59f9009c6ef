#pragma once

#include "data_file/line_hash.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lendlist {

// Splits file bytes into lines: CR, LF, CR LF end a line (LF CR is two ends), a final line end
// adds nothing, a missing one loses nothing, and a NUL ends the text. The lines are views into
// the bytes.
std::vector<std::string_view> splitDataText(std::string_view bytes);

// Each line of the text as splitDataText reads it, without a vector of them.
template <typename Visit> void forEachDataLine(std::string_view text, const Visit& visit)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] != '\0') {
        // One comparison rules out nearly every byte: the three that end a line are below 14.
        // (find_first_of over the three took some 28 instructions a byte.)
        std::size_t end = at;
        for (; end < text.size(); ++end) {
            const auto byte = static_cast<unsigned char>(text[end]);
            if (byte <= '\r' && (byte == '\r' || byte == '\n' || byte == '\0'))
                break;
        }
        visit(text.substr(at, end - at));
        at = end;
        if (at < text.size() && text[at] == '\r')
            ++at;
        if (at < text.size() && text[at] == '\n')
            ++at;
    }
}

// Every line followed by CR LF, in one string of exactly the right size.
template <typename ForEachLine> std::string joined(const ForEachLine& forEachLine)
{
    std::size_t size = 0;
    forEachLine([&size](std::string_view line) { size += line.size() + 2; });
    std::string text;
    text.reserve(size);
    forEachLine([&text](std::string_view line) {
        text += line;
        text += "\r\n";
    });
    return text;
}

// Text after a NUL is not read as lines; unless it is only more NULs, it is text we would drop.
bool hasDataAfterNul(std::string_view bytes);

// A text whose last line has no line end: cut short, or still being written.
bool endsInsideALine(std::string_view text);

// The text up to its last line end: a line cut short is no entry.
std::string_view wholeLines(std::string_view text);

std::vector<std::uint64_t> lineHashesOf(std::string_view text);

// The bytes of a text's lines, line ends not counted: versions of the same lines have as many.
std::size_t lineBytes(std::string_view text);

VersionDigest digestOfText(std::string_view text);

} // namespace lendlist
