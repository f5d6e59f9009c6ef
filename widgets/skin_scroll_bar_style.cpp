/*
 * Paints vertical scroll bars over Fusion's geometry: the groove is filled first, then both arrow
 * buttons, then the handle on top. Each part is lit skin red when lit() finds it pressed or under
 * the pointer. Any other control, and any horizontal bar, is drawn by the Fusion base unchanged.
 */
#include "skin_scroll_bar_style.h"

#include "skin_colours.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace lendlist {

namespace {

const QColor kGroove(24, 24, 27);
const QColor kOutline(12, 12, 14);
const QColor kSilverLight(224, 224, 227);
const QColor kSilverDark(130, 130, 136);
const QColor kArrow(205, 205, 210);

// Both tests are needed: activeSubControls names the part the pressed or hover state belongs to,
// so only that part lights, not every part of the bar.
bool lit(const QStyleOptionSlider& bar, QStyle::SubControl part)
{
    return (bar.activeSubControls & part) &&
           (bar.state & (QStyle::State_Sunken | QStyle::State_MouseOver));
}

void drawArrow(QPainter& painter, const QRectF& button, bool up, const QColor& colour)
{
    const QPointF centre = button.center();
    // The triangle is 0.6 of the button wide and 0.3 tall, centred: for a 16-pixel button, 9.6 by
    // 4.8; pointing up, tip is -2.4, so the base lies 2.4 below the centre and the apex 2.4 above.
    const qreal half = button.width() * 0.3;
    const qreal height = half;
    const qreal tip = up ? -height / 2 : height / 2;
    const QPointF points[] = {QPointF(centre.x() - half, centre.y() - tip),
                              QPointF(centre.x() + half, centre.y() - tip),
                              QPointF(centre.x(), centre.y() + tip)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(points, 3);
}

void drawHandle(QPainter& painter, const QRectF& handle, bool isLit)
{
    // Inset 2 at the sides and 1 at the ends; a handle 4 or fewer pixels wide leaves nothing and
    // is not drawn.
    const QRectF pill = handle.adjusted(2, 1, -2, -1);
    if (pill.isEmpty())
        return;
    QLinearGradient shade(pill.topLeft(), pill.topRight());
    shade.setColorAt(0, isLit ? kSkinRed.lighter(140) : kSilverLight);
    shade.setColorAt(1, isLit ? kSkinRed.darker(120) : kSilverDark);
    painter.setPen(QPen(kOutline, 1));
    painter.setBrush(shade);
    // Half the width as radius rounds both ends into a pill.
    const qreal radius = pill.width() / 2;
    painter.drawRoundedRect(pill, radius, radius);
}

} // namespace

SkinScrollBarStyle::SkinScrollBarStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void SkinScrollBarStyle::drawComplexControl(ComplexControl control,
                                            const QStyleOptionComplex* option, QPainter* painter,
                                            const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || bar->orientation != Qt::Vertical) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Saved and restored so the antialiasing hint, pen and brush do not carry over to the caller's
    // painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(bar->rect, kGroove);
    for (const SubControl arrow : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
        const QRect button = subControlRect(CC_ScrollBar, bar, arrow, widget);
        drawArrow(*painter, button, arrow == SC_ScrollBarSubLine,
                  lit(*bar, arrow) ? kSkinRed : kArrow);
    }
    drawHandle(*painter, subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget),
               lit(*bar, SC_ScrollBarSlider));
    painter->restore();
}

} // namespace lendlist
