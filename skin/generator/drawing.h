#pragma once

// The parts the pictures are built from: bevels, silver lettering, and the button faces in
// their resting and lit looks. All of them draw in logical pixels on a painter that has
// already been scaled to the picture's scale; `scale` is passed where a detail is tied to
// device pixels (hairlines, offsets that must stay at least one pixel).

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace lendlist::skin {

enum class Look { Resting, Lit };

// The typefaces, loaded from the font files of the system's font packages. Lettering is
// drawn from the fonts' outlines, scaled to the height it is to fill, so the fonts' own size
// is only the size their outlines are taken at.
struct Fonts {
    QFont lettering; // the silver lettering: titles, headings, the about window's lines
    QFont label;     // the engraved labels of the buttons

    static const Fonts& get();
};

// The outline of `text` with its inked part filling the rows from `top` to `bottom`
// (inclusive, logical pixels), horizontally centred on `centreX` or starting at `left`.
QPainterPath fittedText(const QString& text, const QFont& font, double top, double bottom,
                        double centreX);
QPainterPath textAt(const QString& text, const QFont& font, double left, double top,
                    double capHeight);

// Light from the top left: the edges of `shape` facing it are lit and the others shaded,
// inside the shape for a raised part, mirrored for a sunken one.
void bevel(QPainter& painter, const QPainterPath& shape, double width, int lightAlpha,
           int darkAlpha, bool raised);

// Lettering in polished silver, standing slightly out of the surface.
void silverLettering(QPainter& painter, const QPainterPath& glyphs, double scale);
// The same lettering in another metal colour, for the lit web addresses.
void colouredLettering(QPainter& painter, const QPainterPath& glyphs, double scale, QColor colour);

// A pill-shaped button face filling `rect` with an engraved label.
void pillFace(QPainter& painter, const QRectF& rect, const QString& label, Look look, double scale);
// A round button face filling `rect` with one black letter.
void roundFace(QPainter& painter, const QRectF& rect, QChar letter, Look look, double scale);

} // namespace lendlist::skin
