/*
 * Draws a byte string as a row of fixed-width glyphs. It counts the cells that fit before `right`,
 * decodes only those bytes, looks up each character's glyph in the raw font, swaps unprintable
 * ones for the missing-character box, and places each glyph at a whole-pixel multiple of the
 * advance.
 */
#include "cell_text.h"

#include "store/code_page.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <vector>

namespace lendlist {

namespace {

// The font's first glyph is, by the font format's rule, the one for a missing character.
constexpr quint32 kMissingGlyph = 0;

// Rejects C0 controls, DEL and the C1 range 0x80–0x9f; the soft hyphen (0xad) passes and keeps its
// glyph.
bool printable(char16_t character)
{
    return character >= 0x20 && character != 0x7f && (character < 0x80 || character >= 0xa0);
}

} // namespace

void drawCellText(QPainter& painter, const QPoint& topLeft, int right, std::string_view bytes)
{
    const QFontMetrics metrics(painter.font());
    const int advance = std::max(1, qRound(QFontMetricsF(painter.font()).horizontalAdvance(u'M')));
    // Rounds up, so a partly visible last cell is still drawn: a width of 25 with an advance of 8
    // gives (25 + 7) / 8 = 4 cells. A right edge left of the start gives 0 cells and nothing is
    // drawn.
    const int cells = (std::max(0, right - topLeft.x()) + advance - 1) / advance;
    bytes = bytes.substr(0, std::size_t(cells));
    if (bytes.empty())
        return;

    std::u16string characters = cp1252::toUnicode(bytes);
    const QRawFont font = QRawFont::fromFont(painter.font());
    QList<quint32> glyphs(qsizetype(characters.size()));
    int found = int(glyphs.size());
    font.glyphIndexesForChars(reinterpret_cast<const QChar*>(characters.data()),
                              int(characters.size()), glyphs.data(), &found);
    QList<QPointF> positions(glyphs.size());
    const int baseline = topLeft.y() + metrics.ascent();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Glyphs are swapped in place after the lookup, so glyphs and positions keep the same
        // index i.
        if (!printable(characters[std::size_t(i)]))
            glyphs[i] = kMissingGlyph;
        positions[i] = QPointF(topLeft.x() + i * advance, baseline);
    }

    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    // The positions are already absolute, so the run is drawn from the origin.
    painter.drawGlyphRun(QPointF(0, 0), run);
}

} // namespace lendlist
