#include "store/collation.h"

#include <gtest/gtest.h>

using namespace lendlist;

TEST(Collation, PosixLocaleNamesBecomeIcuIds)
{
    EXPECT_EQ(Collation::localeIdFromPosix("de_DE.UTF-8"), "de_DE");
    EXPECT_EQ(Collation::localeIdFromPosix("sv_SE@euro"), "sv_SE");
    EXPECT_EQ(Collation::localeIdFromPosix("C.UTF-8"), "");
    EXPECT_EQ(Collation::localeIdFromPosix("POSIX"), "");
    EXPECT_EQ(Collation::localeIdFromPosix(""), "");
}

TEST(Collation, IgnoresCaseAndRanksTheSpaceBelowLettersAndDigits)
{
    for (const char* locale : {"", "en_US", "de_DE"}) {
        const Collation collation(locale);
        const auto key = [&](const char* text) { return collation.sortKey(text); };
        EXPECT_EQ(key("apple"), key("APPLE")) << locale;
        EXPECT_LT(key("Book  x"), key("Bookcase")) << locale;
        EXPECT_LT(key("a z"), key("a1")) << locale;
        EXPECT_LT(key(""), key(" ")) << locale;
        EXPECT_LT(key("ab"), key("abc")) << locale;
        EXPECT_LT(key("a"), key("\xe4")) << locale; // a before ä
        EXPECT_LT(key("\xe4"), key("b")) << locale;
    }
}

TEST(Collation, TheCLocaleStillIgnoresCase)
{
    const Collation collation(Collation::localeIdFromPosix("C"));
    EXPECT_EQ(collation.sortKey("Pen"), collation.sortKey("pen"));
}
