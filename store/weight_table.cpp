#include "store/weight_table.h"

#include "store/code_page.h"
#include "store/tailored_contractions.h"

#include <algorithm>
#include <memory>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <vector>

namespace lendlist {
namespace {

// The collation elements of one character as ICU's element iterator gives them: 16 bits of
// primary weight, 8 of secondary, 8 of tertiary. A primary too long for 16 bits goes on in a
// continuation element, marked in its lowest bits.
struct Elements {
    std::vector<std::uint32_t> primaries;
    std::vector<std::uint32_t> secondaries;
    bool usable = true;
};

constexpr std::uint32_t kContinuationMarker = 0xC0;

Elements elementsOf(UCollationElements* iterator, char16_t character)
{
    Elements elements;
    UErrorCode status = U_ZERO_ERROR;
    ucol_setText(iterator, &character, 1, &status);
    for (;;) {
        const std::int32_t next = ucol_next(iterator, &status);
        if (U_FAILURE(status)) {
            elements.usable = false;
            break;
        }
        if (next == UCOL_NULLORDER)
            break;
        const auto element = static_cast<std::uint32_t>(next);
        if ((element & kContinuationMarker) == kContinuationMarker)
            elements.usable = false;
        if (element >> 16 != 0)
            elements.primaries.push_back(element >> 16);
        if (((element >> 8) & 0xFF) != 0)
            elements.secondaries.push_back((element >> 8) & 0xFF);
    }
    if (elements.primaries.size() > WeightTable::kMaxElements ||
        elements.secondaries.size() > WeightTable::kMaxElements)
        elements.usable = false;
    return elements;
}

// Characters of the code page that take part in a contraction or a context rule, where a
// character's weights depend on its neighbours: the root's L and l before the middle dot (a
// test checks that list against ICU's) and the locale's own. Each contraction is ruled out
// through its last character: text without it cannot hold the contraction.
std::array<bool, 256> charactersInContractions(const UCollator* collator, bool& known)
{
    std::array<bool, 256> marked{};
    marked[0xB7] = true; // the middle dot, of the root's L and l contractions
    const auto contractions = tailoredContractions(collator);
    known = contractions.has_value();
    if (!known)
        return marked;
    for (const std::string& contraction : *contractions)
        marked[static_cast<unsigned char>(contraction.back())] = true;
    markBothCases(marked);
    return marked;
}

// Dense ranks from 1 for the weights in use; empty when there are more than a byte holds.
std::vector<std::uint32_t> rankedWeights(const std::array<Elements, 256>& all, bool primary)
{
    std::vector<std::uint32_t> weights;
    for (const Elements& elements : all)
        if (elements.usable)
            for (const std::uint32_t weight : primary ? elements.primaries : elements.secondaries)
                weights.push_back(weight);
    std::sort(weights.begin(), weights.end());
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    if (weights.size() > 255)
        weights.clear();
    return weights;
}

std::uint8_t rankOf(const std::vector<std::uint32_t>& ranked, std::uint32_t weight)
{
    return static_cast<std::uint8_t>(std::lower_bound(ranked.begin(), ranked.end(), weight) -
                                     ranked.begin() + 1);
}

} // namespace

WeightTable::WeightTable(const UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    for (const UColAttribute attribute :
         {UCOL_FRENCH_COLLATION, UCOL_CASE_LEVEL, UCOL_NUMERIC_COLLATION})
        if (ucol_getAttribute(collator, attribute, &status) != UCOL_OFF)
            return;
    if (U_FAILURE(status) || ucol_getStrength(collator) != UCOL_SECONDARY)
        return;
    bool known = false;
    const std::array<bool, 256> inContractions = charactersInContractions(collator, known);
    if (!known)
        return;

    std::unique_ptr<UCollationElements, decltype(&ucol_closeElements)> iterator(
        ucol_openElements(collator, nullptr, 0, &status), &ucol_closeElements);
    if (U_FAILURE(status) || !iterator)
        return;
    std::array<Elements, 256> all;
    for (int byte = 0; byte < 256; ++byte) {
        all[byte] = elementsOf(iterator.get(), cp1252::toUnicode(static_cast<unsigned char>(byte)));
        if (inContractions[byte])
            all[byte].usable = false;
    }
    const std::vector<std::uint32_t> primaries = rankedWeights(all, true);
    const std::vector<std::uint32_t> secondaries = rankedWeights(all, false);
    if (primaries.empty() || secondaries.empty())
        return;
    for (int byte = 0; byte < 256; ++byte) {
        const Elements& elements = all[byte];
        if (!elements.usable)
            continue;
        Weights& weights = mWeights[byte];
        for (const std::uint32_t weight : elements.primaries)
            weights.primary[weights.primaries++] = rankOf(primaries, weight);
        for (const std::uint32_t weight : elements.secondaries)
            weights.secondary[weights.secondaries++] = rankOf(secondaries, weight);
        mSimple[byte] = true;
    }
}

bool WeightTable::isSimple(std::string_view cp1252Text) const
{
    return std::all_of(cp1252Text.begin(), cp1252Text.end(),
                       [this](char byte) { return mSimple[static_cast<unsigned char>(byte)]; });
}

// The weights of one level in order, skipping the characters that have none there.
template <bool kPrimary> int WeightTable::compareLevel(std::string_view a, std::string_view b) const
{
    struct Cursor {
        const WeightTable& table;
        std::string_view text;
        std::size_t at = 0;
        int element = 0;
        std::uint8_t next()
        {
            while (at < text.size()) {
                const Weights& weights = table.mWeights[static_cast<unsigned char>(text[at])];
                if (element < (kPrimary ? weights.primaries : weights.secondaries))
                    return (kPrimary ? weights.primary : weights.secondary)[element++];
                ++at;
                element = 0;
            }
            return 0;
        }
    };
    Cursor left{*this, a};
    Cursor right{*this, b};
    for (;;) {
        const std::uint8_t x = left.next();
        const std::uint8_t y = right.next();
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

int WeightTable::compare(std::string_view a, std::string_view b) const
{
    // Equal bytes have equal weights: the comparison starts where the bytes first differ.
    const std::size_t same = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
        a.begin());
    a.remove_prefix(same);
    b.remove_prefix(same);
    if (const int primary = compareLevel<true>(a, b))
        return primary;
    return compareLevel<false>(a, b);
}

std::uint64_t WeightTable::head(std::string_view cp1252Text) const
{
    std::uint64_t head = 0;
    int taken = 0;
    for (const char byte : cp1252Text) {
        const Weights& weights = mWeights[static_cast<unsigned char>(byte)];
        for (int element = 0; element < weights.primaries && taken < 8; ++element, ++taken)
            head = (head << 8) | weights.primary[element];
        if (taken == 8)
            return head;
    }
    return taken == 0 ? 0 : head << (8 * (8 - taken));
}

} // namespace lendlist
