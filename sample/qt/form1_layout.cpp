// The Qt widgets of Form1, made from the layout table at 15 twips to the pixel.
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVector>

#include "sample/qt/form1.h"
#include "sample/qt/frame_style.h"

namespace trelk::sample {

namespace {

// The place is relative to the parent widget: a left of 1500 twips becomes x = 100.
QRect Geometry(const TwipsRect& twips) {
    return QRect(TwipsToPixels(twips.left), TwipsToPixels(twips.top), TwipsToPixels(twips.width),
                 TwipsToPixels(twips.height));
}

// Works on a copy, so family and stretch carry over from the font passed in.
QFont Sized(QFont font, FontSize size) {
    font.setPointSizeF(size.points);
    font.setBold(size.bold);
    return font;
}

// Makes the widget as a child of parent, which then owns and deletes it. Box groups and timers
// give null; BuildControls handles those rows before it gets here, as it uses the result
// unchecked.
QWidget* MakeWidget(const LayoutRow& row, QWidget* parent, QStyle* frameStyle) {
    const QString caption = QLatin1String(row.caption);
    switch (row.kind) {
    case ControlKind::Frame: {
        auto* frame = new QGroupBox(caption, parent);
        // setStyle does not take ownership, so the frames can share one style object.
        frame->setStyle(frameStyle);
        return frame;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        return label;
    }
    case ControlKind::CheckBox: return new QCheckBox(caption, parent);
    case ControlKind::Button:
    case ControlKind::ColourButton: {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::OptionButton: return new QRadioButton(caption, parent);
    case ControlKind::TextBox: return new QLineEdit(caption, parent);
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        // Typed text is accepted but not added to the list, so an index passed to SelectItem keeps
        // meaning the same entry of AXIS_ITEMS.
        combo->setInsertPolicy(QComboBox::NoInsert);
        for (const char* item : AXIS_ITEMS) combo->addItem(QLatin1String(item));
        return combo;
    }
    case ControlKind::BoxGroup:
    case ControlKind::Timer: break;
    }
    return nullptr;
}

}  // namespace

void Form1::BuildControls() {
    setWindowTitle(QLatin1String(WINDOW_CAPTION));
    // A fixed dialog border: a close button and no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixels(WINDOW_WIDTH_TWIPS), TwipsToPixels(WINDOW_HEIGHT_TWIPS));
    // The layout was made for a narrow 8.25 pt sans serif face; a semi-condensed
    // face keeps every caption inside its control.
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    const QFont base = Sized(narrow, BASE_FONT);
    // Child widgets inherit this font, so the loop below sets one just where a row differs.
    setFont(base);
    // The window owns the frames' style.
    frameStyle = new FrameStyle();
    frameStyle->setParent(this);
    // The window has an entry too, so that rows whose parent is Form1 find it.
    widgets_[Index(Control::Form1)] = this;

    // A parent's row must come before those of its children: Widget(row.parent) is null until that
    // row has been built, and a widget made without a parent would be a window of its own.
    for (const LayoutRow& row : Layout()) {
        QWidget* parent = Widget(row.parent);
        if (row.kind == ControlKind::BoxGroup) {
            QVector<QPoint> positions;
            for (int i = 0; i < BoxCount(row.control); ++i) {
                const TwipsRect place = BoxPlace(row.control, i);
                positions.push_back(QPoint(TwipsToPixels(place.left), TwipsToPixels(place.top)));
            }
            // The boxes of a group share one size, taken from the first.
            const TwipsRect box = BoxPlace(row.control, 0);
            auto* group = new IndicatorGroup(QLatin1String(row.name), parent, positions,
                                             QSize(TwipsToPixels(box.width), TwipsToPixels(box.height)),
                                             row.raises == Raises::Click);
            (row.control == Control::digitalInputLED ? digitalInputLED : digitalOutputLED) = group;
            continue;
        }
        if (row.kind == ControlKind::Timer) {
            // Gets its interval but does not run until StartTimer.
            Timer1 = new QTimer(this);
            Timer1->setObjectName(QLatin1String(row.name));
            Timer1->setInterval(TIMER_INTERVAL_MS);
            continue;
        }
        QWidget* widget = MakeWidget(row, parent, frameStyle);
        widget->setObjectName(QLatin1String(row.name));
        widget->setGeometry(Geometry(row.place));
        if (row.font.points != BASE_FONT.points || row.font.bold != BASE_FONT.bold) widget->setFont(Sized(base, row.font));
        widgets_[Index(row.control)] = widget;
    }
    // No handler sees this: they are connected after BuildControls, and setChecked does not raise
    // clicked.
    static_cast<QRadioButton*>(Widget(Control::absoluteMotionOption))->setChecked(true);
}

}  // namespace trelk::sample
