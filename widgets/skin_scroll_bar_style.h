#pragma once

#include <QProxyStyle>

namespace lendlist {

// The list's scroll bar in the skin's colours: a dark groove, a silver pill-shaped handle and
// silver arrows, lit skin red under the pointer and while pressed, as the skin's buttons are.
// The geometry and the behaviour are the Fusion style's, which Qt always has, so the bar is the
// same on every desktop. Everything is drawn as shapes, sharp at any device pixel ratio.
class SkinScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    SkinScrollBarStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};

} // namespace lendlist
