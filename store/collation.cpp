#include "store/collation.h"

#include "store/code_page.h"
#include "store/store_error.h"

#include <cstdlib>
#include <vector>
#include <unicode/ucol.h>

namespace lendlist {
namespace {

// ICU writes the key into a buffer kept for the thread, and the key is copied out at its exact
// size: a list of a million lines keeps a million keys.
std::string keyOf(const UCollator* collator, const std::u16string& text)
{
    thread_local std::vector<uint8_t> buffer(256);
    for (;;) {
        const int32_t needed =
            ucol_getSortKey(collator, text.data(), static_cast<int32_t>(text.size()),
                            buffer.data(), static_cast<int32_t>(buffer.size()));
        if (needed <= static_cast<int32_t>(buffer.size())) // the count includes the terminating zero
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
            reinterpret_cast<const uint8_t*>(key.data()), static_cast<int32_t>(key.size()), mode,
            1, reinterpret_cast<uint8_t*>(bound.data()), static_cast<int32_t>(bound.size()),
            &status);
        if (needed <= static_cast<int32_t>(bound.size()) && U_SUCCESS(status)) {
            bound.resize(needed);
            return bound;
        }
        bound.resize(needed + 8);
    }
}

} // namespace

void Collation::Closer::operator()(UCollator* collator) const { ucol_close(collator); }

Collation::Collation(const std::string& localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    mCollator.reset(ucol_open(localeId.empty() ? "" : localeId.c_str(), &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        mCollator.reset(ucol_open("", &status));
    }
    if (U_FAILURE(status))
        throw StoreError("The collation cannot be opened");
    ucol_setStrength(mCollator.get(), UCOL_SECONDARY);
    ucol_setAttribute(mCollator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(mCollator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    for (int byte = 0; byte < 256; ++byte)
        mIgnorable[byte] = !prefixBounds(std::string(1, static_cast<char>(byte))).bounded;
}

Collation::~Collation() = default;
Collation::Collation(Collation&&) noexcept = default;
Collation& Collation::operator=(Collation&&) noexcept = default;

std::string Collation::localeIdFromPosix(std::string_view posixName)
{
    const auto end = posixName.find_first_of(".@");
    const std::string_view language = posixName.substr(0, end);
    if (language.empty() || language == "C" || language == "POSIX")
        return {}; // ICU would pick en_US_POSIX, which orders by case
    return std::string(language);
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
    thread_local std::u16string text;
    text.resize(cp1252Text.size());
    for (std::size_t i = 0; i < cp1252Text.size(); ++i)
        text[i] = cp1252::toUnicode(static_cast<unsigned char>(cp1252Text[i]));
    return keyOf(mCollator.get(), text);
}

Collation::PrefixBounds Collation::prefixBounds(std::string_view cp1252Text) const
{
    const std::string key = sortKey(cp1252Text);
    constexpr char kLevelSeparator = '\x01';
    if (key.empty() || key[0] == kLevelSeparator || key[0] == '\0')
        return {{}, {}, false};
    return {boundOf(key, UCOL_BOUND_LOWER), boundOf(key, UCOL_BOUND_UPPER_LONG), true};
}

} // namespace lendlist
