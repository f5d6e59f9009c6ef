/*
 * Converts entry text between Windows-1252 bytes and Qt strings.
 */
#include "entry_text.h"

#include "store/code_page.h"

#include <QList>

QString entryTextToQString(std::string_view bytes)
{
    const std::u16string text = lendlist::cp1252::toUnicode(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

std::string entryTextFromQString(const QString& text)
{
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    // Goes by code point, so a character the code page lacks, even one beyond the BMP, is dropped
    // whole.
    for (const char32_t character : text.toUcs4())
        if (const auto byte = lendlist::cp1252::fromUnicode(character))
            bytes += static_cast<char>(*byte);
    return bytes;
}
