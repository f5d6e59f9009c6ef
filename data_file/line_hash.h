#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lendlist {

// A line's 64-bit hash. It is kept on disk (base_store.h), so it must never change: a function
// of our own, not the standard library's, whose hash may differ between its versions.
std::uint64_t lineHash(std::string_view line);

// What a version of the list is as a multiset of lines, whatever their order and line ends: two
// sums over the lines' hashes, each mixed another way, and the number of lines. Versions with the
// same lines have the same digest.
struct VersionDigest {
    std::uint64_t sum = 0;
    std::uint64_t mixedSum = 0;
    std::uint64_t lines = 0;

    void add(std::uint64_t hash);
    friend bool operator==(const VersionDigest&, const VersionDigest&) = default;
};

VersionDigest digestOf(const std::vector<std::uint64_t>& hashes);

} // namespace lendlist
