// Form1's events passed on to the form's logic, and what the logic reads and
// paints, on the Qt widgets.
#include "sample/qt/form1.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

namespace trelk::sample {

namespace {

// The logic works in std::string, so text crosses in the local 8-bit encoding, both here and back
// in SetText; a character outside that encoding does not survive.
std::string Local8Bit(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace

// logic_ is given this object as its view before a single widget exists, so nothing may be asked
// of the view until BuildControls has filled widgets_. ConnectHandlers comes last because it looks
// up those widgets and Timer1.
Form1::Form1(ApiBinding& api, const QString& programFolder, QWidget* parent)
    : QWidget(parent), logic_(api, *this, std::filesystem::path(programFolder.toStdU16String())) {
    setObjectName(QStringLiteral("Form1"));
    BuildControls();
    ConnectHandlers();
}

void Form1::Start() { logic_.Start(); }

void Form1::Timer1Tick() { logic_.Timer1Tick(); }

void Form1::ConnectHandlers() {
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1Tick);
    for (const LayoutRow& row : Layout()) {
        const Control control = row.control;
        if (row.raises == Raises::PressAndRelease) {
            // Driven by the press and release events rather than by clicks.
            Widget(control)->installEventFilter(this);
        } else if (row.raises == Raises::Click && row.kind == ControlKind::BoxGroup) {
            connect(Group(control), &IndicatorGroup::clicked, this,
                    [this, control](int index) { logic_.BoxClicked(control, index); });
        } else if (row.raises == Raises::Click) {
            // The cast is unchecked: a row that raises Click and is no box group must be made as a
            // button by MakeWidget.
            connect(static_cast<QAbstractButton*>(Widget(control)), &QAbstractButton::clicked, this,
                    [this, control] { logic_.Clicked(control); });
        }
    }
}

// Finds the press-and-release row whose widget received the event and tells the logic. The event
// is not consumed: the base filter returns false, so the button still gets it and shows itself
// pressed.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    for (const LayoutRow& row : Layout()) {
        if (row.raises != Raises::PressAndRelease || Widget(row.control) != watched) continue;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:  // the second press of a quick double press
            logic_.MouseButtonPressed(row.control);
            break;
        case QEvent::MouseButtonRelease:
            logic_.MouseButtonReleased(row.control);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Any control but digitalInputLED gives the output group, so callers must pass a box group.
IndicatorGroup* Form1::Group(Control group) const {
    return group == Control::digitalInputLED ? digitalInputLED : digitalOutputLED;
}

QColor Form1::ColorOf(Shade shade) const {
    switch (shade) {
    case Shade::Set: return SET_COLOR;
    case Shade::Clear: return CLEAR_COLOR;
    case Shade::Background: break;
    }
    // Background, having no colour of its own, takes the window colour of the current palette.
    return palette().color(QPalette::Window);
}

// Tries the widget classes in turn, since qobject_cast gives null for a wrong one. QAbstractButton
// covers push, check and option buttons. The timer and the box groups have no entry in widgets_,
// so they fall through to an empty string.
std::string Form1::Text(Control control) const {
    QWidget* widget = Widget(control);
    if (auto* label = qobject_cast<QLabel*>(widget)) return Local8Bit(label->text());
    if (auto* box = qobject_cast<QLineEdit*>(widget)) return Local8Bit(box->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return Local8Bit(button->text());
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return Local8Bit(combo->currentText());
    if (auto* frame = qobject_cast<QGroupBox*>(widget)) return Local8Bit(frame->title());
    return {};
}

void Form1::SetText(Control control, const std::string& text) {
    const QString shown = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    QWidget* widget = Widget(control);
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(shown);
    if (auto* box = qobject_cast<QLineEdit*>(widget)) box->setText(shown);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(shown);
}

// Also false while a containing frame is disabled, even if the control itself was not.
bool Form1::IsEnabled(Control control) const { return Widget(control)->isEnabled(); }

void Form1::SetEnabled(Control control, bool enabled) { Widget(control)->setEnabled(enabled); }

bool Form1::IsChecked(Control control) const { return static_cast<QAbstractButton*>(Widget(control))->isChecked(); }

// Option buttons sharing a parent exclude each other in Qt, so checking one unchecks its siblings.
void Form1::SelectOption(Control option) { static_cast<QRadioButton*>(Widget(option))->setChecked(true); }

void Form1::SelectItem(Control comboBox, int index) { static_cast<QComboBox*>(Widget(comboBox))->setCurrentIndex(index); }

void Form1::PaintFace(Control button, Shade shade) {
    if (button == Control::armButton) PaintArmButton(ColorOf(shade));
}

void Form1::PaintBox(Control group, int index, Shade shade) { Group(group)->SetColor(index, ColorOf(shade)); }

// There is one timer, so the control is not looked at. Starting a running timer begins its
// interval anew.
void Form1::StartTimer(Control, int intervalMs) {
    Timer1->setInterval(intervalMs);
    Timer1->start();
}

void Form1::PaintArmButton(const QColor& color) {
    // One flat colour over the whole face: the style's own button face is a gradient
    // of the palette colour.
    auto* armButton = static_cast<QPushButton*>(Widget(Control::armButton));
    QPalette palette = armButton->palette();
    palette.setColor(QPalette::Button, color);
    armButton->setPalette(palette);
    // The colour enters the sheet as hex text: QColor(255, 128, 0) becomes #ff8000. Calling this
    // again replaces the previous sheet.
    armButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px outset palette(mid); }"
                                            "QPushButton:pressed { border-style: inset; }")
                                 .arg(color.name()));
}

}  // namespace trelk::sample
