#include "store/collation.h"

#include <gtest/gtest.h>

using namespace lendlist;

TEST(Collation, PosixLocaleNamesBecomeIcuIds)
{
    const struct {
        const char* posix;
        const char* icu;
    } cases[] = {
        {"de_DE.UTF-8", "de_DE"},
        {"sv_SE@euro", "sv_SE"},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
        // A script modifier becomes ICU's script subtag, before the territory.
        {"sr_RS@latin", "sr_Latn_RS"},
        {"sr_RS.UTF-8@latin", "sr_Latn_RS"},
        {"sr_RS@cyrillic", "sr_Cyrl_RS"},
        {"uz_UZ.UTF-8@cyrillic", "uz_Cyrl_UZ"},
        {"be_BY@latin", "be_Latn_BY"},
        {"sd_IN@devanagari", "sd_Deva_IN"},
        {"sr@latin", "sr_Latn"},
        {"sr_RS", "sr_RS"},
    };
    for (const auto& locale : cases)
        EXPECT_EQ(Collation::localeIdFromPosix(locale.posix), locale.icu) << locale.posix;
}

// Serbian in Latin letters sorts "š" as a letter of its own after "s", and "lj" after "l";
// the Cyrillic default, like most locales, takes them for an accented "s" and two letters.
TEST(Collation, SerbianInLatinLettersSortsByTheLatinRules)
{
    const Collation latin(Collation::localeIdFromPosix("sr_RS.UTF-8@latin"));
    EXPECT_LT(latin.sortKey("sz"), latin.sortKey("\x9a"
                                                 "a"));
    EXPECT_LT(latin.sortKey("lz"), latin.sortKey("lja"));
    const Collation cyrillic(Collation::localeIdFromPosix("sr_RS.UTF-8@cyrillic"));
    EXPECT_LT(cyrillic.sortKey("\x9a"
                               "a"),
              cyrillic.sortKey("sz"));
    EXPECT_LT(cyrillic.sortKey("lja"), cyrillic.sortKey("lz"));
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
