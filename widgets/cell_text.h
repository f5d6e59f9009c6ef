#pragma once

#include <string_view>

class QPainter;
class QPoint;

namespace lendlist {

// Draws entry text (Windows-1252 bytes) in the painter's fixed-pitch font, one byte to one
// character cell: the cell of the i-th byte starts at left + i * advance, with the advance
// rounded to whole pixels, whatever the byte. Text layout would move the cells after a tab, a
// soft hyphen or a control character, so the glyphs are placed here instead. A byte the code
// page gives no printable character (a control byte, one of the five unassigned bytes) shows the
// font's box for a missing character; the soft hyphen shows its hyphen.
//
// Only the bytes whose cells begin left of `right` are looked at, so a line of ten megabytes
// costs what a row of cells costs.
void drawCellText(QPainter& painter, const QPoint& topLeft, int right, std::string_view bytes);

} // namespace lendlist
