// Form1's buttons and boxes: arm and disarm, jog while a mouse button is held,
// moves, homing, cancel and the output toggles.
#include <QEvent>

#include <cmath>

#include "sample/form1.h"

namespace trelk::sample {

void Form1::ConnectHandlers() {
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1Tick);
    connect(armButton, &QPushButton::clicked, this, [this] { ArmButtonClick(); });
    connect(executeMotionButton, &QPushButton::clicked, this, [this] { ExecuteMotionButtonClick(); });
    connect(homeButton, &QPushButton::clicked, this, [this] { HomeButtonClick(); });
    connect(cancelMotionButton, &QPushButton::clicked, this, [this] { CancelMotionButtonClick(); });
    connect(absoluteMotionOption, &QRadioButton::clicked, this, [this] { moveType = MOVE_ABSOLUTE; });
    connect(relativeMotionOption, &QRadioButton::clicked, this, [this] { moveType = MOVE_RELATIVE; });
    connect(digitalOutputLED, &IndicatorGroup::clicked, this, [this](int index) { DigitalOutputLEDClick(index); });
    // A jog runs while any mouse button is held on its button, so it is driven by
    // the press and release events rather than by clicks.
    jogMinusButton->installEventFilter(this);
    jogPlusButton->installEventFilter(this);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == jogPlusButton || watched == jogMinusButton) {
        const auto* button = static_cast<QPushButton*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:  // the second press of a quick double press
            if (button->isEnabled()) JogPressed(watched == jogPlusButton ? JOG_DISTANCE : -JOG_DISTANCE);
            break;
        case QEvent::MouseButtonRelease:
            // Whatever happened to the button meanwhile, a running jog is cancelled.
            JogReleased();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int Form1::SelectedAxis() const {
    // Text typed into the box selects an axis only when it is one of the items.
    return axisCombobox->findText(axisCombobox->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

std::optional<double> Form1::ReadNumber(const QLineEdit* box, const QString& boxName) {
    bool ok = false;
    const double value = box->text().toDouble(&ok);
    if (ok && std::isfinite(value)) return value;
    // An axis must never move to a number the user did not type.
    logLabel->setText(QStringLiteral("ERROR: The %1 box holds no number (\"%2\"); nothing was sent.")
                          .arg(boxName, box->text()));
    return std::nullopt;
}

std::optional<Form1::MotionNumbers> Form1::ReadMotionNumbers(bool withPosition) {
    MotionNumbers numbers;
    if (withPosition) {
        const std::optional<double> position = ReadNumber(positionTextbox, Label4->text());
        if (!position) return std::nullopt;
        numbers.position = *position;
    }
    const std::optional<double> speed = ReadNumber(speedTextbox, Label5->text());
    if (!speed) return std::nullopt;
    const std::optional<double> acceleration = ReadNumber(accelTextbox, Label6->text());
    if (!acceleration) return std::nullopt;
    numbers.speed = *speed;
    numbers.acceleration = *acceleration;
    return numbers;
}

void Form1::ArmButtonClick() {
    if (controllerArmed != 0) {
        if (api_.zelCmdDisarm() == RESULT_OK) UpdateArmControls(false);
    } else if (api_.zelCmdArm(armParameter) == RESULT_OK) {
        UpdateArmControls(true);
    }
}

void Form1::JogPressed(double target) {
    const int axis = SelectedAxis();
    if (axis < 0) return;
    const std::optional<MotionNumbers> numbers = ReadMotionNumbers(false);
    if (!numbers) return;
    jogAxis = axis;
    api_.zelCmdExecuteMove(static_cast<std::uint32_t>(jogAxis), target, numbers->speed, numbers->acceleration,
                           MOVE_ABSOLUTE, JOG_SEQUENCE_ID);
}

void Form1::JogReleased() {
    if (jogAxis == -1) return;
    api_.zelCmdCancelMove(static_cast<std::uint32_t>(jogAxis), 0);
    jogAxis = -1;
}

void Form1::ExecuteMotionButtonClick() {
    const int axis = SelectedAxis();
    if (axis < 0) return;
    const std::optional<MotionNumbers> numbers = ReadMotionNumbers(true);
    if (!numbers) return;
    api_.zelCmdExecuteMove(static_cast<std::uint32_t>(axis), numbers->position, numbers->speed, numbers->acceleration,
                           moveType, EXECUTE_SEQUENCE_ID);
}

void Form1::HomeButtonClick() {
    const int axis = SelectedAxis();
    if (axis < 0) return;
    const std::optional<MotionNumbers> numbers = ReadMotionNumbers(true);
    if (!numbers) return;
    const std::int32_t reverse = homeReverseCheckbox->isChecked() ? -1 : 0;
    api_.zelCmdExecuteHoming(static_cast<std::uint32_t>(axis), numbers->position, numbers->speed,
                             numbers->acceleration, reverse);
}

void Form1::CancelMotionButtonClick() {
    const int axis = SelectedAxis();
    if (axis >= 0) api_.zelCmdCancelMove(static_cast<std::uint32_t>(axis), 0);
}

void Form1::DigitalOutputLEDClick(int index) {
    // Toggled relative to the state the controller last reported.
    const std::int32_t state = outputStates.at(static_cast<std::size_t>(index)) != 0 ? 0 : -1;
    api_.zelCmdSetDigitalOutput(IO_PORT, static_cast<std::uint32_t>(index), state);
}

}  // namespace trelk::sample
