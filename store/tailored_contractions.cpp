/*
 * Lists the multi-letter strings in an ICU collator's tailored set that Windows-1252 can spell
 * byte for byte, and widens a byte mask to both cases of each letter. Each set item is read into a
 * UTF-16 buffer that grows when ICU reports it is too small. Any failure from ICU gives nullopt
 * rather than a partial list.
 */
#include "store/tailored_contractions.h"

#include "store/code_page.h"

#include <memory>
#include <unicode/ucol.h>
#include <unicode/uset.h>

namespace lendlist {

std::optional<std::vector<std::string>> tailoredContractions(const UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<USet, decltype(&uset_close)> tailored(ucol_getTailoredSet(collator, &status),
                                                          &uset_close);
    if (U_FAILURE(status) || !tailored)
        return std::nullopt;
    std::vector<std::string> contractions;
    std::u16string text;
    for (std::int32_t item = 0; item < uset_getItemCount(tailored.get()); ++item) {
        UChar32 first = 0;
        UChar32 last = 0;
        std::int32_t length = 0;
        text.resize(64);
        // The first call uses 64 units; on U_BUFFER_OVERFLOW_ERROR the returned length is the size
        // needed, so the buffer grows to it and the call repeats.
        for (;;) { // a longer string than the buffer holds says how long it is
            status = U_ZERO_ERROR;
            length = uset_getItem(tailored.get(), item, &first, &last, text.data(),
                                  static_cast<std::int32_t>(text.size()), &status);
            if (status != U_BUFFER_OVERFLOW_ERROR)
                break;
            text.resize(static_cast<std::size_t>(length));
        }
        if (U_FAILURE(status))
            return std::nullopt;
        if (length < 2)
            continue; // a range of single characters: their own weights say all
        std::string spelled;
        // A unit with no code-page byte stops the copy; the size check below then drops the whole
        // string.
        for (std::int32_t index = 0; index < length; ++index) {
            const auto byte = cp1252::fromUnicode(text[static_cast<std::size_t>(index)]);
            if (!byte)
                break;
            spelled.push_back(static_cast<char>(*byte));
        }
        if (spelled.size() == static_cast<std::size_t>(length))
            contractions.push_back(std::move(spelled));
    }
    return contractions;
}

void markBothCases(std::array<bool, 256>& marked)
{
    // Marking the fold of each marked byte, then each byte whose fold is marked, covers both
    // directions: if foldCase('C') is 'c', marking either one marks both.
    for (int byte = 0; byte < 256; ++byte)
        if (marked[byte])
            marked[cp1252::foldCase(static_cast<unsigned char>(byte))] = true;
    for (int byte = 0; byte < 256; ++byte)
        if (marked[cp1252::foldCase(static_cast<unsigned char>(byte))])
            marked[byte] = true;
}

} // namespace lendlist
