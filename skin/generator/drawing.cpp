/*
 * Turns text into painter paths and paints the skin's faces and lettering with them. Text is
 * shaped once in a large outline font, then fitted to a pixel band or set to a cap height.
 * pillFace and roundFace paint a capsule or ellipse face through paintFace (dark rim, gradient
 * body, optional glow, gloss, bevel) and then engrave a centred label on it. Fonts::get loads its
 * two fonts once, from fixed system paths, and throws when one cannot be loaded. Throughout,
 * `scale` is device pixels per unit: it snaps positions to whole device pixels and keeps thin
 * edges at least about one device pixel wide.
 */
#include "drawing.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lendlist::skin {

namespace {

QString loadFont(const char* path)
{
    // Qt returns -1 for a file it cannot load, and the family list for -1 is empty, so the one
    // check below covers both a missing file and a file with no family.
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw std::runtime_error(std::string("cannot load font ") + path);
    return families.first();
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    // Half the shorter side makes the ends fully round: a 40 by 12 rect gets radius 6.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The face colours: polished steel at rest, glowing skin red when lit.
QLinearGradient faceGradient(const QRectF& rect, Look look)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    if (look == Look::Resting) {
        gradient.setColorAt(0.0, QColor(226, 227, 230));
        gradient.setColorAt(0.45, QColor(168, 169, 174));
        gradient.setColorAt(0.55, QColor(138, 139, 145));
        gradient.setColorAt(1.0, QColor(88, 89, 95));
    } else {
        gradient.setColorAt(0.0, QColor(255, 128, 120));
        gradient.setColorAt(0.45, QColor(236, 22, 44));
        gradient.setColorAt(0.55, QColor(214, 0, 32));
        gradient.setColorAt(1.0, QColor(128, 0, 16));
    }
    return gradient;
}

QPainterPath ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// A face of the given shape: a dark edge, the metal or glowing red body, gloss on its upper
// half and a bevel that lights its top left.
void paintFace(QPainter& painter, QPainterPath (*shape)(const QRectF&), const QRectF& rect,
               Look look, double scale)
{
    painter.fillPath(shape(rect), QColor(14, 14, 16));
    // The inset leaves a one-unit dark rim from the fill above showing around the body.
    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    const QPainterPath body = shape(inner);
    painter.fillPath(body, faceGradient(inner, look));
    if (look == Look::Lit) {
        // The glow fills the face from its middle outwards, stretched to the face's shape.
        QRadialGradient glow(QPointF(0, 0), 1);
        glow.setColorAt(0.0, QColor(255, 96, 80, 170));
        glow.setColorAt(0.6, QColor(255, 40, 40, 60));
        glow.setColorAt(1.0, QColor(255, 0, 0, 0));
        QBrush brush(glow);
        brush.setTransform(QTransform::fromTranslate(inner.center().x(), inner.center().y())
                               .scale(inner.width() / 2, inner.height() / 2));
        painter.fillPath(body, brush);
    }
    // Inset by a quarter of the height on each side, so the gloss is centred: an 18-unit-high face
    // gets a band 7.56 high, 9 narrower than the face.
    const QRectF glossRect(inner.left() + inner.height() * 0.25, inner.top() + 1,
                           inner.width() - inner.height() * 0.5, inner.height() * 0.42);
    QLinearGradient gloss(glossRect.topLeft(), glossRect.bottomLeft());
    gloss.setColorAt(0, QColor(255, 255, 255, look == Look::Lit ? 120 : 130));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(capsule(glossRect), gloss);
    // The bevel is 1.6 units wide unless scale is below 0.9375, where 1.5/scale widens it.
    bevel(painter, body, std::max(1.6, 1.5 / scale), 90, 110, true);
}

// A label cut into the face: dark letters with a lit lower lip. Lit faces get black letters.
// The label is centred on the face and set on whole device pixels, so its stems stay crisp.
void engrave(QPainter& painter, QPainterPath glyphs, const QRectF& face, Look look, double scale)
{
    const QRectF box = glyphs.boundingRect();
    const QPointF shift = face.center() - box.center();
    // The shift is rounded in device pixels: at scale 2, a shift of 3.3 becomes round(6.6)/2 =
    // 3.5.
    glyphs.translate(std::round(shift.x() * scale) / scale, std::round(shift.y() * scale) / scale);
    // At least one device pixel below scale 1.11, and 0.9 units above it.
    const double lip = std::max(0.9, 1 / scale);
    if (look == Look::Resting) {
        painter.fillPath(glyphs.translated(0, lip), QColor(255, 255, 255, 120));
        painter.fillPath(glyphs, QColor(38, 38, 44));
        painter.fillPath(glyphs.translated(0, -0.5), QColor(20, 20, 24, 120));
    } else {
        painter.fillPath(glyphs.translated(0, lip), QColor(255, 170, 160, 140));
        painter.fillPath(glyphs, QColor(0, 0, 0));
    }
}

QFont outlineFont(const char* path)
{
    QFont font(loadFont(path));
    // Paths are shaped at 200 pixels and scaled down afterwards, so hinting for that size would
    // not help at the size finally drawn.
    font.setPixelSize(200);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QPainterPath rawText(const QString& text, const QFont& font)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    return path;
}

} // namespace

const Fonts& Fonts::get()
{
    // A function-local static: built on the first call only; if a font throws, the next call tries
    // again.
    static const Fonts fonts{
        outlineFont("/usr/share/fonts/opentype/urw-base35/P052-Bold.otf"),
        outlineFont("/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf"),
    };
    return fonts;
}

QPainterPath fittedText(const QString& text, const QFont& font, double top, double bottom,
                        double centreX)
{
    const QPainterPath path = rawText(text, font);
    const QRectF box = path.boundingRect();
    // bottom + 1 makes bottom an inclusive row: top 10 and bottom 19 give 10 units, and a
    // 140-unit-high outline gets k of about 0.071.
    const double k = (bottom + 1 - top) / box.height();
    QTransform placement;
    // A point p ends up at the translation plus k times p, so the outline's top lands on top and
    // its centre on centreX.
    placement.translate(centreX - box.center().x() * k, top - box.top() * k);
    placement.scale(k, k);
    return placement.map(path);
}

QPainterPath textAt(const QString& text, const QFont& font, double left, double top,
                    double capHeight)
{
    const QPainterPath path = rawText(text, font);
    // Measuring the cap height on "H" gives every label the same letter size, whatever its
    // descenders or accents.
    const QRectF cap = rawText(QStringLiteral("H"), font).boundingRect();
    const double k = capHeight / cap.height();
    QTransform placement;
    placement.translate(left - path.boundingRect().left() * k, top - cap.top() * k);
    placement.scale(k, k);
    return placement.map(path);
}

void bevel(QPainter& painter, const QPainterPath& shape, double width, int lightAlpha,
           int darkAlpha, bool raised)
{
    // Each step widens the band by at most half a unit: width 1.6 gives 4 steps of 0.4, each with
    // a quarter of the alpha, which pile up where the bands overlap.
    const int steps = std::max(1, int(std::ceil(width * 2)));
    const QColor light(255, 255, 255, std::max(1, lightAlpha / steps));
    const QColor dark(0, 0, 0, std::max(1, darkAlpha / steps));
    for (int i = 1; i <= steps; ++i) {
        const double d = width * i / steps;
        // The shape minus itself moved down-right leaves its top and left rims, d wide.
        const QPainterPath litEdge = shape.subtracted(shape.translated(d, d));
        const QPainterPath shadedEdge = shape.subtracted(shape.translated(-d, -d));
        painter.fillPath(litEdge, raised ? light : dark);
        painter.fillPath(shadedEdge, raised ? dark : light);
    }
}

namespace {

void metalLettering(QPainter& painter, const QPainterPath& glyphs, double scale,
                    const QColor& bright, const QColor& mid, const QColor& deep)
{
    // A cast shadow, then a dark lower edge and a lit upper edge, so the letters read as
    // chiselled metal standing a little out of the stone.
    const double px = 1 / scale;
    // This shadow's offset grows as scale falls, so it stays visible at small sizes.
    painter.fillPath(glyphs.translated(1.5 * px + 0.5, 1.8 * px + 0.6), QColor(0, 0, 0, 80));
    painter.fillPath(glyphs.translated(0.9, 1.1), QColor(0, 0, 0, 170));
    painter.fillPath(glyphs.translated(0.45, 0.55), QColor(16, 16, 20));
    painter.fillPath(glyphs.translated(-0.45, -0.55), QColor(255, 255, 255, 130));

    const QRectF box = glyphs.boundingRect();
    QLinearGradient metal(box.topLeft(), box.bottomLeft());
    metal.setColorAt(0.0, bright.lighter(115));
    metal.setColorAt(0.42, bright);
    metal.setColorAt(0.5, deep);
    metal.setColorAt(0.66, mid);
    metal.setColorAt(1.0, bright);
    painter.fillPath(glyphs, metal);
}

} // namespace

void silverLettering(QPainter& painter, const QPainterPath& glyphs, double scale)
{
    metalLettering(painter, glyphs, scale, QColor(238, 239, 244), QColor(176, 178, 186),
                   QColor(96, 98, 106));
}

void colouredLettering(QPainter& painter, const QPainterPath& glyphs, double scale, QColor colour)
{
    // The three tints come from one colour, so any hue gets the same banding as silver.
    metalLettering(painter, glyphs, scale, colour.lighter(135), colour, colour.darker(125));
}

void pillFace(QPainter& painter, const QRectF& rect, const QString& label, Look look, double scale)
{
    paintFace(painter, capsule, rect, look, scale);
    // textAt places the label at the origin only for measuring; engrave moves it onto the face's
    // centre.
    engrave(painter, textAt(label, Fonts::get().label, 0, 0, 9.2), rect, look, scale);
}

void roundFace(QPainter& painter, const QRectF& rect, QChar letter, Look look, double scale)
{
    paintFace(painter, ellipse, rect, look, scale);
    engrave(painter, textAt(QString(letter), Fonts::get().label, 0, 0, 11.5), rect, look, scale);
}

} // namespace lendlist::skin
