#pragma once
// Frames drawn as the layout's toolkit draws them: the border line runs through the
// middle of the caption, which interrupts it, and everything below the caption lies
// inside the frame. The widget style's own group box draws the line under the
// caption, so that a control the layout places just below the caption would cross it.
#include <QProxyStyle>

namespace trelk::sample {

class FrameStyle : public QProxyStyle {
public:
    FrameStyle();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

}  // namespace trelk::sample
