#include "store/code_page.h"
#include "store/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unicode/ucol.h>
#include <unicode/uset.h>

using namespace lendlist;

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

// The collation's own order of two texts: their sort keys, which compare like C strings.
int keyOrder(const Collation& collation, const std::string& a, const std::string& b)
{
    return sign(std::strcmp(collation.sortKey(a).c_str(), collation.sortKey(b).c_str()));
}

// Locales with rules of their own over Latin letters: contractions (cs "ch", da "aa", es
// "ch" in its traditional form), letters after z (sv, da), a dotless i (tr), y among the i
// (lt), backwards accents (fr_CA), and numbers read as numbers.
const char* const kLocales[] = {"",      "en_US",
                                "de_DE", "sv_SE",
                                "da_DK", "cs_CZ",
                                "tr_TR", "lt_LT",
                                "fr_CA", "es_ES@collation=traditional",
                                "is_IS", "en_US@colNumeric=yes",
                                "pl_PL", "hu_HU"};

std::string randomText(std::mt19937& random, const std::string& alphabet, int longest)
{
    std::string text;
    for (int n = static_cast<int>(random() % (longest + 1)); n > 0; --n)
        text += alphabet[random() % alphabet.size()];
    return text;
}

} // namespace

// Over every pair of characters, and over random texts of plain letters, digits and spaces
// and of the whole code page, the table orders simple texts exactly as the sort keys do.
TEST(WeightTable, OrdersSimpleTextAsTheCollationDoes)
{
    std::string codePage;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\r' && byte != '\n')
            codePage += static_cast<char>(byte);
    const std::string plain = "abcxyzABCXYZ019 ";
    const std::string mixed = "aAeEoOsSlLyYiI \xe4\xc4\xf6\xe9\xdf\xe6\xb7\x9a\x8a-.'09\x01\t";
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        const Collation collation(locale);
        const WeightTable& table = collation.weights();
        for (int x = 1; x < 256; ++x)
            for (int y = 1; y < 256; ++y) {
                const std::string a(1, static_cast<char>(x));
                const std::string b(1, static_cast<char>(y));
                if (table.isSimple(a) && table.isSimple(b)) {
                    ASSERT_EQ(sign(table.compare(a, b)), keyOrder(collation, a, b))
                        << x << " " << y;
                }
            }
        std::mt19937 random(3);
        for (const std::string* alphabet :
             std::initializer_list<const std::string*>{&plain, &mixed, &codePage}) {
            for (int round = 0; round < 20000; ++round) {
                const std::string a = randomText(random, *alphabet, 6);
                std::string b =
                    a.substr(0, random() % (a.size() + 1)) + randomText(random, *alphabet, 4);
                if (!table.isSimple(a) || !table.isSimple(b))
                    continue;
                ASSERT_EQ(sign(table.compare(a, b)), keyOrder(collation, a, b))
                    << "'" << a << "' '" << b << "'";
                // Heads that differ give the order alone.
                const std::uint64_t headA = table.head(a);
                const std::uint64_t headB = table.head(b);
                if (headA != headB) {
                    ASSERT_EQ(headA < headB ? -1 : 1, keyOrder(collation, a, b));
                }
            }
        }
    }
}

// The fast path must be the common one: entry lines of plain text, and of the accented letters
// of Western languages, are simple in the root collation and in English and German.
TEST(WeightTable, PlainAndAccentedLinesAreSimpleWhereNoRuleJoinsLetters)
{
    for (const char* locale : {"", "en_US", "de_DE"}) {
        const Collation collation(locale);
        EXPECT_TRUE(collation.weights().isSimple("drill Book 12345    Anna")) << locale;
        EXPECT_TRUE(collation.weights().isSimple("K\xe4se m\xf6 r\xe9 stra\xdf"
                                                 "e"))
            << locale;
    }
    // Text that may hold a contraction is left to the sort keys.
    EXPECT_FALSE(Collation("cs_CZ").weights().isSimple("chata"));
    EXPECT_FALSE(Collation("").weights().isSimple("l\xb7l"));
    EXPECT_FALSE(Collation("fr_CA").weights().isSimple("cote"));
}

// The table takes the root collation's contractions from a fixed list, since asking ICU for
// them is slow: among them, the code page spells only L and l before the middle dot.
TEST(WeightTable, TheRootContractionsTheCodePageSpellsEndInTheMiddleDot)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, decltype(&ucol_close)> root(ucol_open("", &status), &ucol_close);
    std::unique_ptr<USet, decltype(&uset_close)> contractions(uset_openEmpty(), &uset_close);
    ucol_getContractionsAndExpansions(root.get(), contractions.get(), nullptr, true, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    const Collation collation("");
    for (std::int32_t item = 0; item < uset_getItemCount(contractions.get()); ++item) {
        UChar32 first = 0;
        UChar32 last = 0;
        std::u16string text(64, u'\0');
        const std::int32_t length =
            uset_getItem(contractions.get(), item, &first, &last, text.data(), 64, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        if (length < 2)
            continue;
        std::string bytes;
        for (std::int32_t i = 0; i < length; ++i) {
            const auto byte = cp1252::fromUnicode(text[static_cast<std::size_t>(i)]);
            if (!byte)
                break;
            bytes += static_cast<char>(*byte);
        }
        if (bytes.size() == static_cast<std::size_t>(length)) {
            EXPECT_FALSE(collation.weights().isSimple(bytes)) << bytes;
        }
    }
}
