#pragma once
// An indexed group of small coloured boxes: one object for the whole group, a
// colour per index, and one click signal carrying the index of the box.
#include <QColor>
#include <QFrame>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

namespace trelk::sample {

class IndicatorGroup : public QObject {
    Q_OBJECT

public:
    // Places one box at each of the given positions inside container (in pixels);
    // the group and its boxes are named name and name(i). Clickable groups raise
    // clicked(i) when box i is clicked with the primary mouse button.
    IndicatorGroup(const QString& name, QWidget* container, const QVector<QPoint>& positions, QSize boxSize,
                   bool clickable);

    int count() const { return static_cast<int>(boxes_.size()); }
    QFrame* box(int index) const { return boxes_.at(index); }

    void SetColor(int index, const QColor& color);
    QColor Color(int index) const;
    void SetAllColors(const QColor& color);

signals:
    void clicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVector<QFrame*> boxes_;
};

}  // namespace trelk::sample
