/*
 * Converts entry text between Windows-1252 bytes and Qt's Unicode strings, and filters text
 * entering editor fields. The three functions share no state; each goes through the code page's
 * own conversions.
 */
#include "entry_text.h"

#include "store/code_page.h"

#include <QList>

namespace lendlist {

QString entryTextToQString(std::string_view bytes)
{
    const std::u16string text = cp1252::toUnicode(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

std::string entryTextFromQString(const QString& text)
{
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    // toUcs4 joins each surrogate pair into one code point, so a character beyond the BMP is
    // tested whole and dropped, not split into two units.
    for (const char32_t character : text.toUcs4())
        if (const auto byte = cp1252::fromUnicode(character))
            bytes += static_cast<char>(*byte);
    return bytes;
}

QString enteredFieldText(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text[at];
        if (character.isHighSurrogate() || character.isLowSurrogate())
            continue; // beyond the BMP, where the code page holds nothing
        switch (character.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            // A CR followed by LF skips the LF, so "a\r\nb" becomes "a b" with one space, not two.
            if (character == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
                ++at;
            kept += u' ';
            break;
        default:
            // Any other character with no byte in the code page is dropped.
            if (cp1252::fromUnicode(character.unicode()))
                kept += character;
        }
    }
    return kept;
}

} // namespace lendlist
