#include "store/collation.h"

#include "store/code_page.h"
#include "store/store_error.h"
#include "store/tailored_contractions.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <vector>

namespace lendlist {
namespace {

std::string keyOf(const UCollator* collator, const std::u16string& text)
{
    thread_local std::vector<uint8_t> buffer(256);
    for (;;) {
        const int32_t needed =
            ucol_getSortKey(collator, text.data(), static_cast<int32_t>(text.size()), buffer.data(),
                            static_cast<int32_t>(buffer.size()));
        if (needed <= static_cast<int32_t>(buffer.size())) // counts the terminating zero
            return std::string(reinterpret_cast<const char*>(buffer.data()),
                               static_cast<std::size_t>(needed));
        buffer.resize(static_cast<std::size_t>(needed));
    }
}

// Hands ICU the Unicode characters of Windows-1252 text one by one, so that comparing lines
// needs no decoded copy of them (and no memory at all).
const unsigned char* bytesOf(const UCharIterator* iterator)
{
    return static_cast<const unsigned char*>(iterator->context);
}

UChar32 U_CALLCONV currentCharacter(UCharIterator* iterator)
{
    return iterator->index < iterator->limit ? cp1252::toUnicode(bytesOf(iterator)[iterator->index])
                                             : U_SENTINEL;
}

UChar32 U_CALLCONV nextCharacter(UCharIterator* iterator)
{
    return iterator->index < iterator->limit
               ? cp1252::toUnicode(bytesOf(iterator)[iterator->index++])
               : U_SENTINEL;
}

UChar32 U_CALLCONV previousCharacter(UCharIterator* iterator)
{
    return iterator->index > iterator->start
               ? cp1252::toUnicode(bytesOf(iterator)[--iterator->index])
               : U_SENTINEL;
}

// A text is one code unit a byte in both encodings, so ICU's own iterator over UTF-16 text
// keeps the place; only the characters are read from the bytes.
UCharIterator iteratorOver(std::string_view cp1252Text)
{
    UCharIterator iterator;
    uiter_setString(&iterator, reinterpret_cast<const UChar*>(cp1252Text.data()),
                    static_cast<int32_t>(cp1252Text.size()));
    iterator.current = currentCharacter;
    iterator.next = nextCharacter;
    iterator.previous = previousCharacter;
    return iterator;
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

// Only the locale's own rules add letters of the code page that join with what follows (the
// root collation's two, L and l before the middle dot, begin with the letter's own weight), and
// asking for those alone costs next to nothing where there are none.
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

Collation Collation::copyForThread() const
{
    open();
    UErrorCode status = U_ZERO_ERROR;
    Collation copy(mLocaleId);
    copy.mCollator.reset(ucol_clone(mCollator.get(), &status));
    if (U_FAILURE(status) || !copy.mCollator)
        throw std::bad_alloc();
    copy.mIgnorable = mIgnorable;
    copy.mContractionStart = mContractionStart;
    return copy;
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

int Collation::compare(std::string_view a, std::string_view b) const
{
    open();
    UCharIterator left = iteratorOver(a);
    UCharIterator right = iteratorOver(b);
    // ICU fails here only for want of memory, which text of the code page never needs (it is
    // in FCD form): the sort relies on comparisons that cannot fail.
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollIter(mCollator.get(), &left, &right, &status);
}

std::string Collation::sortKey(std::string_view cp1252Text) const
{
    open();
    return keyOf(mCollator.get(), cp1252::toUnicode(cp1252Text));
}

Collation::KeyHead Collation::keyHead(std::string_view cp1252Text) const
{
    open();
    UCharIterator text = iteratorOver(cp1252Text);
    std::uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    KeyHead head{};
    ucol_nextSortKeyPart(mCollator.get(), &text, state, head.data(),
                         static_cast<int32_t>(head.size()), &status);
    if (U_FAILURE(status))
        throw std::bad_alloc();
    return head;
}

bool Collation::boundsPrefix(std::string_view cp1252Prefix) const
{
    open();
    const auto byte = [](char c) { return static_cast<unsigned char>(c); };
    return std::none_of(cp1252Prefix.begin(), cp1252Prefix.end(),
                        [&](char c) { return mContractionStart[byte(c)]; }) &&
           !std::all_of(cp1252Prefix.begin(), cp1252Prefix.end(),
                        [&](char c) { return mIgnorable[byte(c)]; });
}

// The collation ranks U+FFFF above every character at the first level, so that the prefix
// followed by it ends the range of texts that begin with the prefix.
bool Collation::isPastPrefix(std::string_view cp1252Text, std::string_view cp1252Prefix) const
{
    open();
    thread_local std::u16string prefixEnd;
    prefixEnd.resize(cp1252Prefix.size() + 1);
    for (std::size_t i = 0; i < cp1252Prefix.size(); ++i)
        prefixEnd[i] = cp1252::toUnicode(static_cast<unsigned char>(cp1252Prefix[i]));
    prefixEnd.back() = u'\uFFFF';
    UCharIterator text = iteratorOver(cp1252Text);
    UCharIterator end;
    uiter_setString(&end, prefixEnd.data(), static_cast<int32_t>(prefixEnd.size()));
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollIter(mCollator.get(), &text, &end, &status) != UCOL_LESS;
}

} // namespace lendlist
