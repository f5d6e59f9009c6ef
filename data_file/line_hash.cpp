#include "data_file/line_hash.h"

#include <cstring>

namespace lendlist {
namespace {

constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;

std::uint64_t mix(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdull;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ull;
    value ^= value >> 33;
    return value;
}

} // namespace

// Eight bytes at a time, each word folded in by one multiply and a rotation, and the whole mixed
// once at the end; the length goes in first, so that lines that differ only by trailing NULs
// never meet. Not made to stand up to chosen lines: only to tell a list's lines apart.
std::uint64_t lineHash(std::string_view line)
{
    std::uint64_t hash = (line.size() ^ kMultiplier) * kMultiplier;
    std::size_t at = 0;
    for (; at + 8 <= line.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, line.data() + at, 8);
        hash = (hash ^ word) * kMultiplier;
        hash = (hash << 31) | (hash >> 33);
    }
    std::uint64_t rest = 0;
    for (std::size_t shift = 0; at < line.size(); ++at, shift += 8)
        rest |= std::uint64_t{static_cast<unsigned char>(line[at])} << shift;
    return mix(hash ^ (rest * 0xc2b2ae3d27d4eb4full));
}

void VersionDigest::add(std::uint64_t hash)
{
    sum += hash;
    mixedSum += mix(hash ^ 0x5bd1e9955bd1e995ull);
    ++lines;
}

VersionDigest digestOf(const std::vector<std::uint64_t>& hashes)
{
    VersionDigest digest;
    for (const std::uint64_t hash : hashes)
        digest.add(hash);
    return digest;
}

} // namespace lendlist
