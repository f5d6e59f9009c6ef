/*
 * Draws the emblem's ring, star and stones, and builds the main window's outline from the same
 * layout constants so that the outline matches where the settings are painted. plateShape builds
 * that outline as a vector path. cornerPixels tests the same split ellipse and setting circles
 * once per window pixel to give the colour-keyed mask. drawEmblem paints in a fixed order so each
 * layer covers the one before: sunken field, engraved rays, steel ring, beads and stones,
 * settings, then the star on top. gem and star set the pen back to Qt::NoPen before they return,
 * so later drawing starts without a pen.
 */
#include "emblem.h"

#include "drawing.h"
#include "skin/layout.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace lendlist::skin {

namespace {

using namespace layout;

// Angles are in degrees from the positive x axis and turn clockwise on screen because y grows
// downwards, so 90 lands straight below the centre and -90 straight above it.
QPointF onCircle(QPointF centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return centre + QPointF(radius * std::cos(a), radius * std::sin(a));
}

QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// A cut stone in a thin silver collet, catching the light at its top left.
void gem(QPainter& painter, QPointF centre, double radius, QColor colour)
{
    // Layers from back to front: a dark rim 0.7 wider than the stone, a radial body with its
    // bright centre up and to the left, a white glint, then a translucent silver collet stroked
    // just outside the stone. With radius 3.1 the glint's radius is about 0.87 and the collet pen
    // is about 0.56 wide.
    painter.fillPath(circle(centre, radius + 0.7), QColor(20, 20, 22));
    QRadialGradient body(centre + QPointF(-radius * 0.35, -radius * 0.4), radius * 1.4);
    body.setColorAt(0.0, colour.lighter(190));
    body.setColorAt(0.35, colour);
    body.setColorAt(1.0, colour.darker(300));
    painter.fillPath(circle(centre, radius), body);
    painter.fillPath(circle(centre + QPointF(-radius * 0.35, -radius * 0.38), radius * 0.28),
                     QColor(255, 255, 255, 200));
    painter.setPen(QPen(QColor(210, 212, 218, 200), radius * 0.18));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius + 0.35, radius + 0.35);
    painter.setPen(Qt::NoPen);
}

// Metal lit from the top left: bright where a surface faces the light.
QLinearGradient steel(QPointF centre, double radius)
{
    // The gradient runs along the diagonal of the circle's bounding square, so the top left gets
    // the bright first stop and the bottom right the dark last one, with a dip and rise between
    // them.
    QLinearGradient gradient(centre + QPointF(-radius, -radius), centre + QPointF(radius, radius));
    gradient.setColorAt(0.0, QColor(246, 246, 250));
    gradient.setColorAt(0.3, QColor(196, 198, 205));
    gradient.setColorAt(0.5, QColor(134, 136, 144));
    gradient.setColorAt(0.7, QColor(176, 178, 186));
    gradient.setColorAt(1.0, QColor(84, 85, 92));
    return gradient;
}

void setting(QPainter& painter, QPointF centre, double radius, QColor stone)
{
    // Order of layers: a shadow offset down and right, a dark rim, then a steel collar one unit
    // smaller and raised by the bevel. Sixteen grains sit at 78% of the radius, one every 22.5
    // degrees, and the stone's radius is 56% so it stays inside the grain ring.
    painter.fillPath(circle(centre + QPointF(1.2, 1.5), radius), QColor(0, 0, 0, 120));
    painter.fillPath(circle(centre, radius), QColor(18, 18, 20));
    const QPainterPath collar = circle(centre, radius - 1);
    painter.fillPath(collar, steel(centre, radius));
    bevel(painter, collar, 1.6, 120, 120, true);
    // A ring of small grains around the stone.
    for (int i = 0; i < 16; ++i)
        painter.fillPath(circle(onCircle(centre, radius * 0.78, i * 22.5), radius * 0.075),
                         QColor(70, 70, 76, 200));
    gem(painter, centre, radius * 0.56, stone);
}

void star(QPainter& painter, QPointF centre, double outer, double inner)
{
    // Ten vertices, 36 degrees apart, alternate between tips (even i) and valleys (odd i);
    // starting at -90 degrees puts the first tip straight up.
    QPolygonF points;
    for (int i = 0; i < 10; ++i)
        points << onCircle(centre, i % 2 == 0 ? outer : inner, -90 + i * 36);
    QPainterPath outline;
    outline.addPolygon(points);
    outline.closeSubpath();
    // Two offset shadows are filled before the facets so that the star covers them, leaving only
    // their offset parts visible.
    painter.fillPath(outline.translated(2.5, 3), QColor(0, 0, 0, 150));
    painter.fillPath(outline.translated(1.2, 1.5), QColor(0, 0, 0, 120));

    // Each point is two facets meeting along its ridge; a facet is as bright as it faces
    // the light coming from the top left.
    const QPointF light(-0.62, -0.78);
    for (int i = 0; i < 10; ++i) {
        // Even i pairs a tip with the valley before it; odd i pairs the tip before it with its own
        // valley. This gives each tip both facets: i=0 uses points 0 and 9, and i=1 uses points 0
        // and 1.
        const QPointF tip = points[i - i % 2];
        const QPointF valley = points[i % 2 == 0 ? (i + 9) % 10 : i];
        QPolygonF facet;
        facet << centre << tip << valley;
        const QPointF mid = (tip + valley) / 2 - centre;
        const double len = std::hypot(mid.x(), mid.y());
        const QPointF across =
            (valley - tip) / std::hypot(valley.x() - tip.x(), valley.y() - tip.y());
        // The normal blends the outward direction to the edge's midpoint with the direction along
        // the edge from tip to valley, so the two facets of one point lean to opposite sides of
        // the ridge and get different brightness.
        const QPointF normal = mid / len * 0.4 + across * 0.9;
        const double facing =
            (normal.x() * light.x() + normal.y() * light.y()) / std::hypot(normal.x(), normal.y());
        // facing is roughly a cosine, so base runs from about 55 to 245. The gradient is 30
        // brighter at the centre and 25 darker at the tip, clamped to 0..255: facing 1 gives a
        // centre of 255 after clamping and a tip of 220.
        const int base = int(150 + 95 * facing);
        QLinearGradient shade(centre, tip);
        shade.setColorAt(0, QColor(std::min(255, base + 30), std::min(255, base + 30),
                                   std::min(255, base + 36)));
        shade.setColorAt(
            1, QColor(std::max(0, base - 25), std::max(0, base - 25), std::max(0, base - 20)));
        QPainterPath path;
        path.addPolygon(facet);
        path.closeSubpath();
        painter.fillPath(path, shade);
    }
    // The outline and the ten ridge lines from the centre are stroked after all facets so that the
    // seams stay visible on top.
    painter.setPen(QPen(QColor(30, 30, 34, 200), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.setPen(QPen(QColor(40, 40, 46, 120), 0.5));
    for (int i = 0; i < 10; ++i)
        painter.drawLine(centre, points[i]);
    painter.setPen(Qt::NoPen);
}

} // namespace

QPointF emblemCentre() { return kEmblemCentre; }
double emblemRadius() { return kEmblemRadius; }

// The rectangle right of the outline centre is joined with the upper half of one ellipse and the
// lower half of another, because the two vertical radii differ. The half rectangles reach one unit
// beyond the ellipses so no seam is left at the centre row. The setting circles are then added,
// and the final clip to the picture drops whatever spills past its edges.
QPainterPath plateShape()
{
    const QPointF c = kOutlineCentre;
    QPainterPath plate;
    plate.addRect(QRectF(c.x(), 0, kMainSize.width() - c.x(), kMainSize.height()));
    QPainterPath upper;
    upper.addEllipse(c, kOutlineRadiusX, kOutlineRadiusUp);
    QPainterPath upperHalf;
    upperHalf.addRect(QRectF(c.x() - kOutlineRadiusX - 1, c.y() - kOutlineRadiusUp - 1,
                             2 * kOutlineRadiusX + 2, kOutlineRadiusUp + 1));
    QPainterPath lower;
    lower.addEllipse(c, kOutlineRadiusX, kOutlineRadiusDown);
    QPainterPath lowerHalf;
    lowerHalf.addRect(QRectF(c.x() - kOutlineRadiusX - 1, c.y(), 2 * kOutlineRadiusX + 2,
                             kOutlineRadiusDown + 1));
    plate = plate.united(upper.intersected(upperHalf)).united(lower.intersected(lowerHalf));
    for (const double angle : kSettingAngles)
        plate = plate.united(circle(onCircle(kEmblemCentre, kEmblemRadius, angle), kSettingRadius));
    QPainterPath picture;
    picture.addRect(QRectF(QPointF(0, 0), QSizeF(kMainSize)));
    return plate.intersected(picture);
}

std::vector<bool> cornerPixels(double scale)
{
    // The picture size in device pixels is rounded, so a width of 101 at scale 1.5 gives 152
    // columns.
    const int w = int(std::lround(kMainSize.width() * scale));
    const int h = int(std::lround(kMainSize.height() * scale));
    std::vector<QPointF> settings;
    for (const double angle : kSettingAngles)
        settings.push_back(onCircle(kEmblemCentre, kEmblemRadius, angle));

    std::vector<bool> corner(std::size_t(w) * h);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            // Sampled at the centre of the window pixel, not of the device pixel: the window's
            // outline is cut in window pixels at every scale, so at 2x each corner pixel is a
            // whole 2x2 block and the lime stays where the window's mask leaves it out.
            const double x = std::floor(px / scale) + 0.5;
            const double y = std::floor(py / scale) + 0.5;
            // Pixels at or right of the outline centre always belong to the plate, so only the
            // left part is tested.
            if (x >= kOutlineCentre.x())
                continue;
            // The split matches plateShape: the upper radius applies above the centre row, and the
            // lower radius at and below it.
            const double ry = y < kOutlineCentre.y() ? kOutlineRadiusUp : kOutlineRadiusDown;
            const double dx = (x - kOutlineCentre.x()) / kOutlineRadiusX;
            const double dy = (y - kOutlineCentre.y()) / ry;
            // A pixel is inside when it lies within the ellipse or within any setting circle. The
            // corner mask is the negation, so pixels covered by a setting that stands out of the
            // ring stay part of the plate.
            bool inside = dx * dx + dy * dy <= 1;
            for (const QPointF& s : settings)
                inside = inside || (x - s.x()) * (x - s.x()) + (y - s.y()) * (y - s.y()) <=
                                       kSettingRadius * kSettingRadius;
            corner[std::size_t(py) * w + px] = !inside;
        }
    }
    return corner;
}

void drawEmblem(QPainter& painter, QPointF centre, double radius, double scale, EmblemDetail detail)
{
    // Every fixed measure is multiplied by k. For example, at k=1 the band is 13, or 20 for
    // SmallIcon, and at half kEmblemRadius all of these halve.
    const double k = radius / kEmblemRadius; // the emblem is designed at the main window's size
    const bool small = detail == EmblemDetail::SmallIcon;
    const double band = (small ? 20 : 13) * k;
    const double hairline = 0.5 / scale; // no line thinner than half a device pixel

    // The field is only darkened with alpha 120 and sunk by a bevel with raised false, so whatever
    // was drawn beneath stays visible.
    const QPainterPath field = circle(centre, radius - band);
    painter.fillPath(field, QColor(0, 0, 0, 120));
    bevel(painter, field, 3 * k, 70, 150, false);

    // Engraved lines and a fine wreath of rays inside the field.
    painter.setBrush(Qt::NoBrush);
    if (!small) {
        // The 72 rays sit 5 degrees apart and are offset by 2.5, so none falls on a 30 degree
        // stone position. Odd rays are dimmer and end at 0.815 of the radius instead of 0.835.
        for (int i = 0; i < 72; ++i) {
            const double a = i * 5.0 + 2.5;
            painter.setPen(
                QPen(QColor(190, 190, 198, i % 2 ? 70 : 120), std::max(0.7 * k, hairline)));
            painter.drawLine(onCircle(centre, radius * 0.77, a),
                             onCircle(centre, radius * (i % 2 ? 0.815 : 0.835), a));
        }
        // The dark circle is 0.5k larger than the light one drawn after it; side by side they read
        // as an engraved groove.
        painter.setPen(QPen(QColor(0, 0, 0, 150), std::max(1.2 * k, hairline)));
        painter.drawEllipse(centre, radius * 0.745 + 0.5 * k, radius * 0.745 + 0.5 * k);
        painter.setPen(QPen(QColor(200, 202, 210, 150), std::max(1.0 * k, hairline)));
        painter.drawEllipse(centre, radius * 0.745, radius * 0.745);
    }
    painter.setPen(Qt::NoPen);

    const QPainterPath ring = circle(centre, radius).subtracted(circle(centre, radius - band));
    painter.fillPath(ring, steel(centre, radius));
    bevel(painter, ring, 2.2 * k, 150, 150, true);
    // These two colours are shared by the ring stones, the four settings (sapphire only at angles
    // 150 and 240, ruby elsewhere) and the star's centre stone.
    const QColor ruby(196, 10, 34);
    const QColor sapphire(30, 70, 200);
    if (!small) {
        painter.setBrush(Qt::NoBrush);
        // Two grooves run 3.4k inside the ring's outer and inner edges. Each is a dark line plus a
        // white line shifted down and right to catch the light.
        for (const double r : {radius - 3.4 * k, radius - band + 3.4 * k}) {
            painter.setPen(QPen(QColor(40, 40, 46, 170), std::max(0.8 * k, hairline)));
            painter.drawEllipse(centre, r, r);
            painter.setPen(QPen(QColor(255, 255, 255, 90), std::max(0.6 * k, hairline)));
            painter.drawEllipse(centre + QPointF(0.6 * k, 0.6 * k), r, r);
        }
        painter.setPen(Qt::NoPen);
        const double beadRadius = radius - band / 2;
        // Beads sit every 3 degrees along the middle of the band. Positions within 6 degrees of a
        // multiple of 30 are skipped, so each 30 degree stretch keeps the seven beads from 6 to 24
        // degrees, 84 in all.
        for (int i = 0; i < 120; ++i) {
            const double a = i * 3.0;
            if (std::fmod(a, 30.0) < 6 || std::fmod(a, 30.0) > 24)
                continue; // room for the stones
            const QPointF at = onCircle(centre, beadRadius, a);
            painter.fillPath(circle(at + QPointF(0.35 * k, 0.45 * k), 1.05 * k),
                             QColor(0, 0, 0, 130));
            painter.fillPath(circle(at, 1.0 * k), QColor(232, 232, 238));
        }
        // Stones go at every 30 degrees, sapphire for even i and ruby for odd i. In the Window
        // detail, an angle found in kSettingAngles by exact equality with i*30 is left free for
        // the larger setting.
        for (int i = 0; i < 12; ++i) {
            const double a = i * 30.0;
            const bool set = std::find(std::begin(kSettingAngles), std::end(kSettingAngles), a) !=
                             std::end(kSettingAngles);
            if (set && detail == EmblemDetail::Window)
                continue; // a setting stands there
            gem(painter, onCircle(centre, beadRadius, a), 3.1 * k, i % 2 ? ruby : sapphire);
        }
    }

    // The four settings that stand out of the ring and give the window its outline.
    if (detail == EmblemDetail::Window)
        for (const double angle : kSettingAngles)
            setting(painter, onCircle(centre, radius, angle), kSettingRadius * k,
                    angle == 150 || angle == 240 ? sapphire : ruby);

    // The star is painted last, over the rays. SmallIcon gets a bigger star without a centre
    // stone; the other details get a smaller star with a ruby of radius 4.2k at its middle.
    if (small) {
        star(painter, centre, radius * 0.8, radius * 0.33);
    } else {
        star(painter, centre, radius * 0.68, radius * 0.27);
        gem(painter, centre, 4.2 * k, ruby);
    }
}

} // namespace lendlist::skin
