/*
 * buildEntryLine pads the first text to 35 bytes and the second to 15, joined by one space into a
 * 51-byte line, without cutting longer texts. splitEntryLine reads bytes 0 to 34 as the first
 * field, skips byte 35 whatever it is, and reads the next 15 bytes as the second field. It drops
 * trailing spaces from both fields and ignores anything beyond.
 */
#include "store/entry_line.h"

#include <gtest/gtest.h>

using namespace lendlist;

TEST(EntryLine, BuildPadsBothFieldsAndJoinsWithOneSpace)
{
    const std::string line = buildEntryLine("Drill", "Anna");
    // "Drill" takes 5 + 30 = 35 bytes and "Anna" takes 4 + 11 = 15.
    EXPECT_EQ(line, "Drill" + std::string(30, ' ') + " " + "Anna" + std::string(11, ' '));
    EXPECT_EQ(buildEntryLine("", ""), std::string(51, ' '));

    const std::string full = buildEntryLine(std::string(35, 'o'), std::string(15, 'n'));
    EXPECT_EQ(full, std::string(35, 'o') + " " + std::string(15, 'n'));
}

TEST(EntryLine, BuildNeverCutsALongerText)
{
    // The 40-byte first text stays whole, one space follows, and "n" is padded to 15.
    EXPECT_EQ(buildEntryLine(std::string(40, 'o'), "n").size(), 40u + 1 + 15);
}

struct SplitCase {
    const char* name;
    std::string line;
    EntryFields expected;
    friend void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }
};

class SplitEntryLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitEntryLine, GivesBothFieldsWithoutTrailingSpaces)
{
    EXPECT_EQ(splitEntryLine(GetParam().line), GetParam().expected);
}

const std::string k20 = "twenty characters   "; // 20 bytes, three trailing spaces
const std::string k40 = std::string(35, 'a') + "|" + "name";
// The line is 60 bytes long; the 9 bytes after the second field are ignored.
const std::string k60 = std::string(35, 'a') + " " + std::string(15, 'n') + "IGNOREDxx";

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitEntryLine,
    ::testing::Values(
        SplitCase{"built", buildEntryLine("Drill", "Anna"), {"Drill", "Anna"}},
        SplitCase{"blank", std::string(51, ' '), {"", ""}},
        SplitCase{"trailing_spaces_go", buildEntryLine("Saw  ", "Bo  "), {"Saw", "Bo"}},
        SplitCase{"leading_and_inner_spaces_stay", buildEntryLine("  a b", " c"), {"  a b", " c"}},
        SplitCase{"tabs_stay", buildEntryLine("a\t", "b\t"), {"a\t", "b\t"}},
        SplitCase{"short_line", k20, {"twenty characters", ""}},
        SplitCase{"forty", k40, {std::string(35, 'a'), "name"}},
        SplitCase{"sixty", k60, {std::string(35, 'a'), std::string(15, 'n')}},
        SplitCase{"letter_at_36", std::string(35, 'x') + "Qname", {std::string(35, 'x'), "name"}},
        SplitCase{"exactly_36", std::string(36, 'x'), {std::string(35, 'x'), ""}},
        SplitCase{"empty", "", {"", ""}}),
    [](const auto& info) { return std::string(info.param.name); });
