/*
 * Paints the full-colour scenes of the skin: the main window, the editor panel, the about window
 * and the program icon. Each window scene makes a black image at device size and scales a painter
 * so later calls work in logical layout pixels. It then paints back to front: stone cut to the
 * plate, bevels and lettering, sunken or raised fields, and last the button faces. The `lit`
 * argument only decides which one face, if any, takes the Lit look. Areas that must be pure black
 * are filled in device pixels with antialiasing off.
 */
#include "scenes.h"

#include "drawing.h"
#include "emblem.h"
#include "skin/layout.h"
#include "stone.h"

#include "skin/brand.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace lendlist::skin {

namespace {

using namespace layout;

// Each side is rounded on its own, so 673×214 at 1.5 becomes 1010×321, because 1009.5 rounds up.
// Whatever is not painted later stays black.
QImage blank(QSize size, double scale)
{
    QImage image(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)),
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

void begin(QPainter& painter, double scale)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
}

// A rectangle of logical pixels as the device pixels that it covers exactly.
QRect devicePixels(const QRect& logical, double scale)
{
    // Edges are rounded, not sizes, so rectangles that touch in logical pixels still touch in
    // device pixels. QRect's right() is the last column inside, hence the +1. kListInside (216,
    // 56, 433, 105) at 1.5 gives left 324, top 84, right lround(649 × 1.5) = 974 and bottom 242,
    // so 650 by 158.
    const int left = int(std::lround(logical.left() * scale));
    const int top = int(std::lround(logical.top() * scale));
    const int right = int(std::lround((logical.right() + 1) * scale));
    const int bottom = int(std::lround((logical.bottom() + 1) * scale));
    return QRect(left, top, right - left, bottom - top);
}

// Stone filling `shape`, taken from the stone field at `origin`.
void stoneInside(QPainter& painter, const QPainterPath& shape, QPointF origin, QSize size,
                 double scale)
{
    // The clip is set while the logical scale is in force, then the transform is dropped. The
    // stone, already rendered at device size, therefore lands pixel for pixel from the image
    // origin. Restore brings the scale back for the gradient.
    painter.save();
    painter.setClipPath(shape);
    painter.resetTransform();
    painter.drawImage(0, 0, stone(origin, size, scale));
    painter.restore();
    // The light comes from the top left and fades across the plate.
    const QRectF box = shape.boundingRect();
    // Runs from the box's top left toward a point 2.2 box heights right and 1.4 down. It is faint
    // white fading to clear halfway, then a dark tint at the far end, padded beyond it.
    QLinearGradient light(box.topLeft(),
                          box.topLeft() + QPointF(box.height() * 2.2, box.height() * 1.4));
    light.setColorAt(0, QColor(255, 255, 255, 26));
    light.setColorAt(0.5, QColor(255, 255, 255, 0));
    light.setColorAt(1, QColor(0, 0, 0, 46));
    painter.fillPath(shape, light);
}

// A frame sunk into the plate around `inside`: shaded along the top and left, lit along the
// right and bottom, `width` pixels wide.
void sunkenFrame(QPainter& painter, const QRect& inside, double width, const QColor& shade,
                 const QColor& lit)
{
    // Each band is a six-corner L between the outer and inner rectangles; the two bands meet at
    // the top-right and bottom-left corners.
    const QRectF in(inside.left(), inside.top(), inside.width(), inside.height());
    const QRectF out = in.adjusted(-width, -width, width, width);
    QPolygonF topLeft;
    topLeft << out.topLeft() << out.topRight() << in.topRight() << in.topLeft() << in.bottomLeft()
            << out.bottomLeft();
    QPolygonF bottomRight;
    bottomRight << out.topRight() << out.bottomRight() << out.bottomLeft() << in.bottomLeft()
                << in.bottomRight() << in.topRight();
    QLinearGradient dark(out.topLeft(), in.topLeft());
    dark.setColorAt(0, shade.darker(140));
    dark.setColorAt(1, shade);
    painter.setBrush(shade);
    painter.drawPolygon(topLeft);
    QLinearGradient light(in.bottomRight(), out.bottomRight());
    light.setColorAt(0, lit.darker(120));
    light.setColorAt(1, lit);
    painter.setBrush(light);
    painter.drawPolygon(bottomRight);
    painter.setBrush(Qt::NoBrush);
}

// A black input area in a rim of polished steel, raised from the stone.
void inputFrame(QPainter& painter, const QRect& inside, double scale)
{
    // Painted from the outside in: a shadow offset down and right, a near-black base, steel inset
    // by 0.8 with a bright-to-dark vertical gradient, its bevel, then a dark lip one pixel round
    // the field.
    const QRectF in(inside);
    const QRectF rim = in.adjusted(-kFieldRim, -kFieldRim, kFieldRim, kFieldRim);
    QPainterPath outer;
    outer.addRoundedRect(rim, 2.5, 2.5);
    painter.fillPath(outer.translated(1, 1.3), QColor(0, 0, 0, 140));
    painter.fillPath(outer, QColor(12, 12, 14));
    QPainterPath metalPath;
    metalPath.addRoundedRect(rim.adjusted(0.8, 0.8, -0.8, -0.8), 2, 2);
    QLinearGradient metal(rim.topLeft(), rim.bottomLeft());
    metal.setColorAt(0, QColor(232, 233, 238));
    metal.setColorAt(0.5, QColor(158, 160, 166));
    metal.setColorAt(1, QColor(96, 97, 104));
    painter.fillPath(metalPath, metal);
    bevel(painter, metalPath, 1.2, 120, 110, true);
    // The inner edge of the rim falls away into the field.
    QPainterPath lip;
    lip.addRect(in.adjusted(-1, -1, 1, 1));
    painter.fillPath(lip, QColor(40, 40, 44));
    // Filled last, in device pixels without antialiasing, so the field's edge pixels are pure
    // black over the lip and a one-pixel grey ring remains.
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(devicePixels(inside, scale), Qt::black);
    painter.restore();
}

void pill(QPainter& painter, QPoint at, const char* label, bool lit, double scale)
{
    pillFace(painter, QRectF(at, QSizeF(kPill)), QString::fromLatin1(label),
             lit ? Look::Lit : Look::Resting, scale);
}

} // namespace

QImage mainScene(double scale, MainButton lit)
{
    QImage image = blank(kMainSize, scale);
    QPainter painter(&image);
    begin(painter, scale);

    const QPainterPath plate = plateShape();
    // The main plate takes the stone field from (0, 0); the other scenes take their pieces in the
    // same field coordinates.
    stoneInside(painter, plate, QPointF(0, 0), kMainSize, scale);
    bevel(painter, plate, 3.0, 110, 150, true);

    drawEmblem(painter, emblemCentre(), emblemRadius(), scale, EmblemDetail::Window);

    const QString title = QString::fromUtf8(lendlist::brand::kTitle) + u' ' +
                          QString::fromUtf8(lendlist::brand::kVersion);
    const QPainterPath titleGlyphs = textAt(title, Fonts::get().lettering, 232, 14, 22);
    silverLettering(painter, titleGlyphs, scale);
    const QPainterPath heading =
        textAt(QStringLiteral("OBJECT/NAME"), Fonts::get().lettering, 462, 36, 10.5);
    silverLettering(painter, heading, scale);
    // An engraved rule runs from the title to the heading and ends in a small diamond.
    const double ruleY = 45.5;
    // The rule starts 2 pixels inside the title and stops 10 short of the heading, leaving room
    // for the diamond. The .5 in ruleY centres each one-pixel line on a pixel row at 1x; a dark
    // line over a lighter one reads as a groove.
    const double ruleLeft = titleGlyphs.boundingRect().left() + 2;
    const double ruleRight = heading.boundingRect().left() - 10;
    painter.setPen(QPen(QColor(0, 0, 0, 190), 1));
    painter.drawLine(QPointF(ruleLeft, ruleY), QPointF(ruleRight, ruleY));
    painter.setPen(QPen(QColor(210, 210, 218, 120), 1));
    painter.drawLine(QPointF(ruleLeft, ruleY + 1), QPointF(ruleRight, ruleY + 1));
    painter.setPen(Qt::NoPen);
    QPolygonF diamond;
    // A 7 by 7 diamond whose left point sits at ruleRight on the groove's middle row.
    diamond << QPointF(ruleRight + 3.5, ruleY - 3) << QPointF(ruleRight + 7, ruleY + 0.5)
            << QPointF(ruleRight + 3.5, ruleY + 4) << QPointF(ruleRight, ruleY + 0.5);
    QPainterPath diamondPath;
    diamondPath.addPolygon(diamond);
    diamondPath.closeSubpath();
    silverLettering(painter, diamondPath, scale);

    // The frame comes first, then the black fill over kListInside in device pixels, so every pixel
    // of the list's rectangle is exactly black at any scale.
    sunkenFrame(painter, kListInside, kListBevel, QColor(12, 12, 14), QColor(150, 150, 156));
    painter.setClipping(false);
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(devicePixels(kListInside, scale), Qt::black);
    painter.restore();

    // Face positions are the panel corner plus the same per-button offsets drawSkin uses to cut
    // the lit faces.
    const QPoint p1 = kWindowButtons;
    roundFace(painter, QRectF(p1 + QPoint(kInfoX, 0), QSizeF(kRoundFace)), u'i',
              lit == MainButton::Info ? Look::Lit : Look::Resting, scale);
    roundFace(painter, QRectF(p1 + QPoint(kExitX, 0), QSizeF(kRoundFace)), u'X',
              lit == MainButton::Exit ? Look::Lit : Look::Resting, scale);

    const QPoint p2 = kCommandPanel;
    pill(painter, p2 + QPoint(kNewX, 0), "NEW", lit == MainButton::New, scale);
    pill(painter, p2 + QPoint(kDelX, 0), "DEL", lit == MainButton::Del, scale);
    pill(painter, p2 + QPoint(kEditX, 0), "EDIT", lit == MainButton::Edit, scale);
    return image;
}

QImage editorScene(double scale, EditorButton lit)
{
    QImage image = blank(kEditorSize, scale);
    QPainter painter(&image);
    begin(painter, scale);

    QPainterPath panel;
    panel.addRect(QRectF(QPointF(0, 0), QSizeF(kEditorSize)));
    // Taken at kEditorPlace, so its veins continue the main plate beneath the panel; the 40-alpha
    // wash then darkens it slightly.
    stoneInside(painter, panel, QPointF(kEditorPlace), kEditorSize, scale);
    painter.fillPath(panel, QColor(0, 0, 0, 40));
    bevel(painter, panel, 3.0, 130, 190, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(8, 8, 10), 1));
    painter.drawRect(QRectF(0.5, 0.5, kEditorSize.width() - 1, kEditorSize.height() - 1));
    painter.setPen(Qt::NoPen);

    for (const QRect& inside : {kObjectInside, kNameInside})
        inputFrame(painter, inside, scale);

    // Captions under the fields and a groove above the buttons.
    const QFont caption = Fonts::get().lettering;
    silverLettering(painter,
                    textAt(QStringLiteral("OBJECT"), caption, kObjectInside.left() + 2,
                           kObjectInside.bottom() + 10, 7),
                    scale);
    silverLettering(painter,
                    textAt(QStringLiteral("NAME"), caption, kNameInside.left() + 2,
                           kNameInside.bottom() + 10, 7),
                    scale);
    // The groove lies 9.5 above the OK face, 8 pixels in from each side, as a dark line over a
    // light one.
    const double groove = kOkFace.y() - 9.5;
    painter.setPen(QPen(QColor(0, 0, 0, 170), 1));
    painter.drawLine(QPointF(8, groove), QPointF(kEditorSize.width() - 8, groove));
    painter.setPen(QPen(QColor(255, 255, 255, 55), 1));
    painter.drawLine(QPointF(8, groove + 1), QPointF(kEditorSize.width() - 8, groove + 1));
    painter.setPen(Qt::NoPen);

    pill(painter, kOkFace, "OK", lit == EditorButton::Ok, scale);
    pill(painter, kBackFace, "BACK", lit == EditorButton::Back, scale);
    return image;
}

QImage aboutScene(double scale, AboutButton lit)
{
    QImage image = blank(kAboutSize, scale);
    QPainter painter(&image);
    begin(painter, scale);

    QPainterPath plate;
    plate.addRect(QRectF(QPointF(0, 0), QSizeF(kAboutSize)));
    stoneInside(painter, plate, QPointF(700, 260), kAboutSize, scale);
    // The stone darkens behind the lettering so the lines stand clear of the veins.
    QRadialGradient calm(QPointF(0, 0), 1);
    calm.setColorAt(0, QColor(0, 0, 0, 90));
    calm.setColorAt(1, QColor(0, 0, 0, 0));
    QBrush calmBrush(calm);
    calmBrush.setTransform(QTransform::fromTranslate(kAboutSize.width() / 2.0, 80).scale(190, 85));
    painter.fillPath(plate, calmBrush);
    bevel(painter, plate, 2.5, 110, 160, true);

    // An inset of 5.5 puts the lines on pixel column 5 and row 5 at 1x. The height leaves out the
    // last row, so the bottom line falls on row 179, five rows above row 184, matching the top. A
    // dark copy one pixel down and right is its shadow.
    const double inset = kAboutFrameInset + 0.5;
    const QRectF frame(inset, inset, kAboutSize.width() - 2 * inset,
                       kAboutSize.height() - 1 - 2 * inset);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.0));
    painter.drawRect(frame.translated(1, 1));
    painter.setPen(QPen(QColor(200, 200, 206, 200), 1.0));
    painter.drawRect(frame);
    painter.setPen(Qt::NoPen);

    const double centre = kAboutSize.width() / 2.0;
    const QString title = QString::fromUtf8(lendlist::brand::kTitle) + u' ' +
                          QString::fromUtf8(lendlist::brand::kVersion);
    silverLettering(painter,
                    fittedText(title, Fonts::get().lettering, kTitleRows[0], kTitleRows[1], centre),
                    scale);
    silverLettering(painter,
                    fittedText(QString::fromUtf8(lendlist::brand::kNotice), Fonts::get().lettering,
                               kNoticeRows[0], kNoticeRows[1], centre),
                    scale);
    // QRect::center() rounds (104 + 267) / 2 down to 185, and the 0.5 makes 185.5.
    const QPainterPath first = fittedText(
        QString::fromUtf8(lendlist::brand::kFirstAddressShown), Fonts::get().lettering,
        kFirstAddressRows[0], kFirstAddressRows[1], kFirstAddressButton.center().x() + 0.5);
    const QPainterPath second = fittedText(
        QString::fromUtf8(lendlist::brand::kSecondAddressShown), Fonts::get().lettering,
        kSecondAddressRows[0], kSecondAddressRows[1], kSecondAddressButton.center().x() + 0.5);
    if (lit == AboutButton::FirstAddress)
        colouredLettering(painter, first, scale, QColor(60, 140, 255));
    else
        silverLettering(painter, first, scale);
    if (lit == AboutButton::SecondAddress)
        colouredLettering(painter, second, scale, QColor(222, 0, 33));
    else
        silverLettering(painter, second, scale);

    pill(painter, kAboutOkFace, "OK", lit == AboutButton::Ok, scale);
    return image;
}

QImage iconPicture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = size / 2.0 - 0.25;
    const QPointF centre(size / 2.0, size / 2.0);
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    painter.save();
    painter.setClipPath(disc);
    // The piece is the field's first 209 by 209 logical pixels (2 × 104 + 1), scaled so
    // kEmblemRadius maps onto the disc radius. At size 32 the radius is 15.75, the scale about
    // 0.151, and the image lround(209 × 0.151) = 32 pixels, drawn from (0.25, 0.25).
    const double stoneScale = radius / kEmblemRadius;
    painter.drawImage(QPointF(centre.x() - radius, centre.y() - radius),
                      stone(QPointF(0, 0),
                            QSize(int(2 * kEmblemRadius + 1), int(2 * kEmblemRadius + 1)),
                            stoneScale));
    painter.restore();
    // Scale 1 because this painter is untransformed and `size` is already in device pixels; sizes
    // below 48 use SmallIcon.
    drawEmblem(painter, centre, radius, 1,
               size < 48 ? EmblemDetail::SmallIcon : EmblemDetail::Icon);
    return image;
}

} // namespace lendlist::skin
