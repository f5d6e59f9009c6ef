#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace lendlist::testing {

// Compares texts of any size by their sizes and the first byte where they differ, with a few
// bytes around it: a plain EXPECT_EQ on megabytes builds a line diff of them that takes
// gigabytes.
inline ::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected)
{
    const auto differ =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (differ.first == actual.end() && differ.second == expected.end())
        return ::testing::AssertionSuccess();
    const auto at = static_cast<std::size_t>(differ.first - actual.begin());
    const auto around = [at](std::string_view text) {
        const std::size_t from = at < 16 ? 0 : at - 16;
        return ::testing::PrintToString(std::string(text.substr(from, 32)));
    };
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
           << at << ": " << around(actual) << " against " << around(expected);
}

} // namespace lendlist::testing
