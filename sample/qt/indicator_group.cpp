/*
 * Keeps a set of coloured frames addressed by index: the constructor makes them in the order of
 * the positions, and that order is the index used by the colour methods and by clicked. A box's
 * colour lives in its palette, not in a separate field. Mouse releases reach the group through the
 * event filter installed on clickable boxes.
 */
#include "sample/qt/indicator_group.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>

namespace trelk::sample {

IndicatorGroup::IndicatorGroup(const QString& name, QWidget* container, const QVector<QPoint>& positions,
                               QSize boxSize, bool clickable)
    : QObject(container) {
    setObjectName(name);
    for (int i = 0; i < positions.size(); ++i) {
        auto* box = new QFrame(container);
        box->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(i));
        box->setFrameStyle(QFrame::Box | QFrame::Plain);
        box->setLineWidth(1);
        // Without this the box would not paint its palette's Window colour.
        box->setAutoFillBackground(true);
        box->setGeometry(QRect(positions.at(i), boxSize));
        if (clickable) box->installEventFilter(this);
        boxes_.push_back(box);
    }
}

void IndicatorGroup::SetColor(int index, const QColor& color) {
    QFrame* target = boxes_.at(index);
    QPalette palette = target->palette();
    // An unchanged colour causes no repaint.
    if (palette.color(QPalette::Window) == color) return;
    palette.setColor(QPalette::Window, color);
    target->setPalette(palette);
}

QColor IndicatorGroup::Color(int index) const { return boxes_.at(index)->palette().color(QPalette::Window); }

void IndicatorGroup::SetAllColors(const QColor& color) {
    for (int i = 0; i < count(); ++i) SetColor(i, color);
}

// Qt sends the release to the box that was pressed, even when the pointer has left it, so the
// rectangle test drops a press dragged away.
bool IndicatorGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        for (int i = 0; i < count(); ++i) {
            // A click is a release of the primary button over the box it was pressed on.
            if (boxes_.at(i) == watched && mouse->button() == Qt::LeftButton &&
                boxes_.at(i)->rect().contains(mouse->position().toPoint())) {
                emit clicked(i);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace trelk::sample
