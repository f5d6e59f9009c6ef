#include "store/collation.h"

#include "store/code_page.h"
#include "store/store_error.h"
#include "store/tailored_contractions.h"

#include <algorithm>
#include <cstdlib>
#include <unicode/ucol.h>
#include <vector>

namespace lendlist {
namespace {

// ICU writes the key into a buffer kept for the thread, and the key is copied out at its exact
// size: a list of a million lines keeps a million keys.
std::string keyOf(const UCollator* collator, const std::u16string& text)
{
    thread_local std::vector<uint8_t> buffer(256);
    for (;;) {
        const int32_t needed =
            ucol_getSortKey(collator, text.data(), static_cast<int32_t>(text.size()), buffer.data(),
                            static_cast<int32_t>(buffer.size()));
        if (needed <=
            static_cast<int32_t>(buffer.size())) // the count includes the terminating zero
            return std::string(reinterpret_cast<const char*>(buffer.data()),
                               static_cast<std::size_t>(needed));
        buffer.resize(static_cast<std::size_t>(needed));
    }
}

std::string boundOf(const std::string& key, UColBoundMode mode)
{
    std::string bound(key.size() + 8, '\0');
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t needed = ucol_getBound(
            reinterpret_cast<const uint8_t*>(key.data()), static_cast<int32_t>(key.size()), mode, 1,
            reinterpret_cast<uint8_t*>(bound.data()), static_cast<int32_t>(bound.size()), &status);
        if (needed <= static_cast<int32_t>(bound.size()) && U_SUCCESS(status)) {
            bound.resize(needed);
            return bound;
        }
        bound.resize(needed + 8);
    }
}

// A key whose first level is empty: the text held only characters the collation ignores.
bool hasNoPrimaryWeight(const std::string& key)
{
    constexpr char kLevelSeparator = '\x01';
    return key.empty() || key[0] == kLevelSeparator || key[0] == '\0';
}

} // namespace

void Collation::Closer::operator()(UCollator* collator) const { ucol_close(collator); }

Collation::Collation(const std::string& localeId)
    : mLocaleId(localeId)
{
}

void Collation::openNow() const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, Closer> collator(ucol_open(mLocaleId.c_str(), &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status));
    }
    if (U_FAILURE(status))
        throw StoreError("The collation cannot be opened");
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    mCollator = std::move(collator);
    for (int byte = 0; byte < 256; ++byte)
        mIgnorable[byte] = hasNoPrimaryWeight(sortKey(std::string(1, static_cast<char>(byte))));
    findContractionStarts();
}

// Letters that join with what follows into one collation element ("ch" in Czech, "aa" in
// Danish): a text that holds one may end in the middle of such an element, so sort-key bounds
// cannot be trusted for it. Only the locale's own rules add such letters of the code page (the
// root collation joins none), and asking for those alone costs next to nothing where there are
// none. Only contractions the code page can spell matter.
void Collation::findContractionStarts() const
{
    const auto contractions = tailoredContractions(mCollator.get());
    if (!contractions) {
        mContractionStart.fill(true); // unknown: never trust the bounds
        return;
    }
    for (const std::string& contraction : *contractions)
        mContractionStart[static_cast<unsigned char>(contraction.front())] = true;
    markBothCases(mContractionStart);
}

const WeightTable& Collation::weights() const
{
    open();
    if (!mWeights)
        mWeights = std::make_unique<const WeightTable>(mCollator.get());
    return *mWeights;
}

Collation::~Collation() = default;
Collation::Collation(Collation&&) noexcept = default;
Collation& Collation::operator=(Collation&&) noexcept = default;

namespace {

// POSIX names a locale's script by a modifier ("sr_RS@latin"), ICU by a subtag ("sr_Latn_RS").
// Without it, Serbian would sort Latin text by the rules of its Cyrillic default.
std::string_view scriptOfModifier(std::string_view modifier)
{
    if (modifier == "latin")
        return "Latn";
    if (modifier == "cyrillic")
        return "Cyrl";
    if (modifier == "devanagari")
        return "Deva";
    return {}; // "euro" and the like say nothing about the order
}

} // namespace

std::string Collation::localeIdFromPosix(std::string_view posixName)
{
    const auto end = posixName.find_first_of(".@");
    const std::string_view language = posixName.substr(0, end);
    if (language.empty() || language == "C" || language == "POSIX")
        return {}; // ICU would pick en_US_POSIX, which orders by case
    const auto at = posixName.find('@');
    const std::string_view script = at == std::string_view::npos
                                        ? std::string_view{}
                                        : scriptOfModifier(posixName.substr(at + 1));
    if (script.empty())
        return std::string(language);
    const auto territory = std::min(language.find('_'), language.size());
    std::string id(language.substr(0, territory));
    id += '_';
    id += script;
    id += language.substr(territory);
    return id;
}

Collation Collation::forEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return Collation(localeIdFromPosix(value));
    }
    return Collation(std::string{});
}

std::string Collation::sortKey(std::string_view cp1252Text) const
{
    open();
    thread_local std::u16string text;
    text.resize(cp1252Text.size());
    for (std::size_t i = 0; i < cp1252Text.size(); ++i)
        text[i] = cp1252::toUnicode(static_cast<unsigned char>(cp1252Text[i]));
    return keyOf(mCollator.get(), text);
}

Collation::PrefixBounds Collation::prefixBounds(std::string_view cp1252Text) const
{
    open();
    for (const char byte : cp1252Text)
        if (mContractionStart[static_cast<unsigned char>(byte)])
            return {{}, {}, false};
    const std::string key = sortKey(cp1252Text);
    if (hasNoPrimaryWeight(key))
        return {{}, {}, false};
    return {boundOf(key, UCOL_BOUND_LOWER), boundOf(key, UCOL_BOUND_UPPER_LONG), true};
}

} // namespace lendlist
