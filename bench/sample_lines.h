#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lendlist::bench {

// Entry lines as the editor builds them, from made-up words: an object of one to three words
// and a name, a few of them with accented letters. The same seed gives the same lines.
std::vector<std::string> sampleLines(std::size_t count, std::uint32_t seed = 20240601);

// Entry lines of plain ASCII: an object of a common word or two and a number ("drill Book
// 12345"), and a first name.
std::vector<std::string> plainLines(std::size_t count, std::uint32_t seed = 20240601);

} // namespace lendlist::bench
