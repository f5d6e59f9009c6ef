#include "data_file/data_text.h"

#include "store/memory_hints.h"

#include <algorithm>

namespace lendlist {

std::vector<std::string_view> splitDataText(std::string_view bytes)
{
    // Room for the lines of a file of CR LF or LF line ends at once: growing by doubling would
    // write twice the memory, all of it fresh. Lines ended by a CR alone still fit, by growing.
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    preferHugePages(lines.data(), lines.capacity() * sizeof(std::string_view));
    forEachDataLine(bytes, [&lines](std::string_view line) { lines.push_back(line); });
    return lines;
}

bool hasDataAfterNul(std::string_view bytes)
{
    const auto nul = bytes.find('\0');
    return nul != std::string_view::npos &&
           bytes.find_first_not_of('\0', nul) != std::string_view::npos;
}

bool endsInsideALine(std::string_view text)
{
    const std::string_view lines = text.substr(0, text.find('\0'));
    return !lines.empty() && lines.back() != '\n' && lines.back() != '\r';
}

std::string_view wholeLines(std::string_view text)
{
    if (!endsInsideALine(text))
        return text;
    const auto end = text.substr(0, text.find('\0')).find_last_of("\r\n");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::vector<std::uint64_t> lineHashesOf(std::string_view text)
{
    std::vector<std::uint64_t> hashes;
    hashes.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    forEachDataLine(text, [&hashes](std::string_view line) { hashes.push_back(lineHash(line)); });
    return hashes;
}

std::size_t lineBytes(std::string_view text)
{
    const std::string_view lines = text.substr(0, text.find('\0'));
    // Counted in blocks of 255 bytes into a byte, which the compiler turns into vector
    // instructions: a fifth of the time of a count into a word.
    std::size_t ends = 0;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t blockEnd = std::min(lines.size(), at + 255);
        unsigned char inBlock = 0;
        for (; at < blockEnd; ++at)
            inBlock += static_cast<unsigned char>(static_cast<unsigned char>(lines[at] == '\r') +
                                                  static_cast<unsigned char>(lines[at] == '\n'));
        ends += inBlock;
    }
    return lines.size() - ends;
}

VersionDigest digestOfText(std::string_view text)
{
    VersionDigest digest;
    forEachDataLine(text, [&digest](std::string_view line) { digest.add(lineHash(line)); });
    return digest;
}

} // namespace lendlist
