#include "sample/qt/frame_style.h"

#include <QPainter>
#include <qdrawutil.h>
#include <QStyleOptionGroupBox>

namespace trelk::sample {

namespace {
// Room left and right of the caption where the border line stops.
constexpr int CAPTION_GAP = 2;
// The caption stands this far in from the frame's left edge, the line running before it.
constexpr int CAPTION_INDENT = 8;
}  // namespace

FrameStyle::FrameStyle() : QProxyStyle() {}

QRect FrameStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                 const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    const auto* frame = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !frame || frame->text.isEmpty()) return rect;
    const QRect caption = QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget);
    if (part == SC_GroupBoxFrame) rect.setTop(caption.center().y());
    if (part == SC_GroupBoxLabel) rect.moveTopLeft(QPoint(option->rect.left() + CAPTION_INDENT, option->rect.top()));
    return rect;
}

void FrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // An etched line on the frame rectangle itself: some styles draw their own border
    // a caption's height lower than the rectangle they are given.
    qDrawShadeRect(painter, option->rect, option->palette, true, 1, 0);
}

void FrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !frame || frame->text.isEmpty()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The border first, left out where the caption stands; then the caption.
    QStyleOptionGroupBox border = *frame;
    border.subControls &= ~SC_GroupBoxLabel;
    const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
    painter->save();
    painter->setClipRegion(QRegion(option->rect) - QRegion(caption.adjusted(-CAPTION_GAP, 0, CAPTION_GAP, 0)));
    QProxyStyle::drawComplexControl(control, &border, painter, widget);
    painter->restore();
    QStyleOptionGroupBox label = *frame;
    label.subControls = frame->subControls & SC_GroupBoxLabel;
    QProxyStyle::drawComplexControl(control, &label, painter, widget);
}

}  // namespace trelk::sample
