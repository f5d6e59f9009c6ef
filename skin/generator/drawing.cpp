#include "drawing.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <stdexcept>

namespace skin {

namespace {

QString loadFont(const char* path)
{
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw std::runtime_error(std::string("cannot load font ") + path);
    return families.first();
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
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

void paintFace(QPainter& painter, const QPainterPath& outer, const QRectF& rect, Look look)
{
    painter.fillPath(outer, QColor(14, 14, 16));
    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    const QPainterPath innerPath =
        rect.width() > rect.height() + 0.5 ? capsule(inner) : [&] {
            QPainterPath p;
            p.addEllipse(inner);
            return p;
        }();
    painter.fillPath(innerPath, faceGradient(inner, look));
    if (look == Look::Lit) {
        // The glow fills the face from its middle outwards, stretched to the face's shape.
        QRadialGradient glow(QPointF(0, 0), 1);
        glow.setColorAt(0.0, QColor(255, 96, 80, 170));
        glow.setColorAt(0.6, QColor(255, 40, 40, 60));
        glow.setColorAt(1.0, QColor(255, 0, 0, 0));
        QBrush brush(glow);
        brush.setTransform(QTransform::fromTranslate(inner.center().x(), inner.center().y())
                               .scale(inner.width() / 2, inner.height() / 2));
        painter.fillPath(innerPath, brush);
    }
    // Gloss on the upper half and a rim of light along the top left.
    const QRectF glossRect(inner.left() + inner.height() * 0.25, inner.top() + 1,
                           inner.width() - inner.height() * 0.5, inner.height() * 0.42);
    QLinearGradient gloss(glossRect.topLeft(), glossRect.bottomLeft());
    gloss.setColorAt(0, QColor(255, 255, 255, look == Look::Lit ? 120 : 130));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(capsule(glossRect), gloss);
    bevel(painter, innerPath, 1.6, 90, 110, true);
}

void engrave(QPainter& painter, const QPainterPath& glyphs, Look look)
{
    if (look == Look::Resting) {
        painter.fillPath(glyphs.translated(0, 0.9), QColor(255, 255, 255, 120));
        painter.fillPath(glyphs, QColor(38, 38, 44));
        painter.fillPath(glyphs.translated(0, -0.5), QColor(20, 20, 24, 120));
    } else {
        painter.fillPath(glyphs.translated(0, 0.9), QColor(255, 170, 160, 140));
        painter.fillPath(glyphs, QColor(0, 0, 0));
    }
}

} // namespace

const Fonts& Fonts::get()
{
    static const Fonts fonts{
        loadFont("/usr/share/fonts/opentype/urw-base35/P052-Bold.otf"),
        loadFont("/usr/share/fonts/opentype/urw-base35/P052-Roman.otf"),
        loadFont("/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf"),
    };
    return fonts;
}

QFont fontOf(const QString& family, double pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(pixelSize * 8))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

namespace {

QPainterPath rawText(const QString& text, const QFont& font)
{
    // The font is set eight times larger than wanted so the outlines keep their detail,
    // and scaled down when placed.
    QPainterPath path;
    path.addText(0, 0, font, text);
    return path;
}

} // namespace

QPainterPath fittedText(const QString& text, const QFont& font, double top, double bottom,
                        double centreX)
{
    const QPainterPath path = rawText(text, font);
    const QRectF box = path.boundingRect();
    const double k = (bottom + 1 - top) / box.height();
    QTransform placement;
    placement.translate(centreX - box.center().x() * k, top - box.top() * k);
    placement.scale(k, k);
    return placement.map(path);
}

QPainterPath textAt(const QString& text, const QFont& font, double left, double top,
                    double capHeight)
{
    const QPainterPath path = rawText(text, font);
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
    const int steps = std::max(1, int(std::ceil(width * 2)));
    const QColor light(255, 255, 255, std::max(1, lightAlpha / steps));
    const QColor dark(0, 0, 0, std::max(1, darkAlpha / steps));
    for (int i = 1; i <= steps; ++i) {
        const double d = width * i / steps;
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
    metalLettering(painter, glyphs, scale, colour.lighter(135), colour, colour.darker(125));
}

void pillFace(QPainter& painter, const QRectF& rect, const QString& label, Look look,
              double scale)
{
    (void)scale;
    paintFace(painter, capsule(rect), rect, look);
    const QFont font = fontOf(Fonts::get().label, 11, false);
    QPainterPath glyphs = textAt(label, font, 0, 0, 9.2);
    const QRectF box = glyphs.boundingRect();
    glyphs.translate(rect.center().x() - box.center().x(), rect.center().y() - box.center().y());
    engrave(painter, glyphs, look);
}

void roundFace(QPainter& painter, const QRectF& rect, QChar letter, Look look, double scale)
{
    (void)scale;
    QPainterPath outer;
    outer.addEllipse(rect);
    paintFace(painter, outer, rect, look);
    const QFont font = fontOf(Fonts::get().label, 14, false);
    QPainterPath glyph = textAt(QString(letter), font, 0, 0, 11.5);
    const QRectF box = glyph.boundingRect();
    glyph.translate(rect.center().x() - box.center().x(), rect.center().y() - box.center().y());
    engrave(painter, glyph, look);
}

} // namespace skin
