// Form1's buttons and boxes: arm and disarm, jog while a mouse button is held,
// moves, homing, cancel, the move type and the output toggles.
#include <algorithm>
#include <string>

#include "sample/form/form_logic.h"
#include "sample/form/number_text.h"

namespace trelk::sample {

// Passes one click to its handler. The two option buttons send nothing: they only store moveType,
// which the next ExecuteMotionButtonClick hands to the library.
void FormLogic::Clicked(Control control) {
    switch (control) {
    case Control::armButton: ArmButtonClick(); break;
    case Control::executeMotionButton: ExecuteMotionButtonClick(); break;
    case Control::homeButton: HomeButtonClick(); break;
    case Control::cancelMotionButton: CancelMotionButtonClick(); break;
    case Control::absoluteMotionOption: moveType = MOVE_ABSOLUTE; break;
    case Control::relativeMotionOption: moveType = MOVE_RELATIVE; break;
    default: break;
    }
}

// BoxCount gives 8 for the outputs, the size of outputStates, so the accepted indexes 0 to 7 stay
// inside that array.
void FormLogic::BoxClicked(Control group, int index) {
    if (group == Control::digitalOutputLED && index >= 0 && index < BoxCount(group)) DigitalOutputLEDClick(index);
}

void FormLogic::MouseButtonPressed(Control control) {
    // A jog runs while any mouse button is held on its button.
    if (control != Control::jogPlusButton && control != Control::jogMinusButton) return;
    // UpdateArmControls(false) disables both jog buttons; without this check a press passed on for
    // a disabled button would still start a move.
    if (!view_.IsEnabled(control)) return;
    JogPressed(control == Control::jogPlusButton ? JOG_DISTANCE : -JOG_DISTANCE);
}

void FormLogic::MouseButtonReleased(Control control) {
    // Whatever happened to the button meanwhile, a running jog is cancelled.
    if (control == Control::jogPlusButton || control == Control::jogMinusButton) JogReleased();
}

int FormLogic::SelectedAxis() const {
    // Text typed into the box selects an axis only when it is one of the items.
    const std::string text = view_.Text(Control::axisCombobox);
    // The comparison is by content and exact: "Y" gives 1, while "y" or an empty box gives -1.
    const auto item = std::find(AXIS_ITEMS.begin(), AXIS_ITEMS.end(), text);
    return item == AXIS_ITEMS.end() ? -1 : static_cast<int>(item - AXIS_ITEMS.begin());
}

std::optional<double> FormLogic::ReadNumber(Control box, Control caption) {
    const std::string text = view_.Text(box);
    if (const std::optional<double> value = ParseNumber(text)) return value;
    // caption is the label that belongs to the box, and its layout text names the box: Label5
    // yields "The Speed (units/min) box holds no number".
    view_.SetText(Control::logLabel, std::string("ERROR: The ") + LayoutOf(caption).caption + " box holds no number (\"" +
                                         text + "\"); nothing was sent.");
    return std::nullopt;
}

// Reading stops at the first bad box, so logLabel names that one alone. With withPosition false
// the position box is not looked at and position stays 0.
std::optional<FormLogic::MotionNumbers> FormLogic::ReadMotionNumbers(bool withPosition) {
    MotionNumbers numbers;
    if (withPosition) {
        const std::optional<double> position = ReadNumber(Control::positionTextbox, Control::Label4);
        if (!position) return std::nullopt;
        numbers.position = *position;
    }
    const std::optional<double> speed = ReadNumber(Control::speedTextbox, Control::Label5);
    if (!speed) return std::nullopt;
    const std::optional<double> acceleration = ReadNumber(Control::accelTextbox, Control::Label6);
    if (!acceleration) return std::nullopt;
    numbers.speed = *speed;
    numbers.acceleration = *acceleration;
    return numbers;
}

void FormLogic::ArmButtonClick() {
    if (controllerArmed != 0) {
        if (api_.zelCmdDisarm() == RESULT_OK) UpdateArmControls(false);
    } else if (api_.zelCmdArm(armParameter) == RESULT_OK) {
        UpdateArmControls(true);
    } else {
        // A refused arm (the E-stop active, say) says why where the window shows the
        // library's words, as a disarm does; the rest of the window stays as it was.
        view_.SetText(Control::logLabel, NewestNotification());
    }
}

void FormLogic::JogPressed(double target) {
    const int axis = SelectedAxis();
    if (axis < 0) return;
    const std::optional<MotionNumbers> numbers = ReadMotionNumbers(false);
    if (!numbers) return;
    // Remembered so that the release cancels the axis the jog was started on, even if axisCombobox
    // has changed meanwhile.
    jogAxis = axis;
    api_.zelCmdExecuteMove(static_cast<std::uint32_t>(jogAxis), target, numbers->speed, numbers->acceleration,
                           MOVE_ABSOLUTE, JOG_SEQUENCE_ID);
}

void FormLogic::JogReleased() {
    // -1 means that no jog is recorded, so a release without one sends nothing.
    if (jogAxis == -1) return;
    api_.zelCmdCancelMove(static_cast<std::uint32_t>(jogAxis), 0);
    jogAxis = -1;
}

void FormLogic::ExecuteMotionButtonClick() {
    const int axis = SelectedAxis();
    if (axis < 0) return;
    const std::optional<MotionNumbers> numbers = ReadMotionNumbers(true);
    if (!numbers) return;
    api_.zelCmdExecuteMove(static_cast<std::uint32_t>(axis), numbers->position, numbers->speed, numbers->acceleration,
                           moveType, EXECUTE_SEQUENCE_ID);
}

void FormLogic::HomeButtonClick() {
    const int axis = SelectedAxis();
    if (axis < 0) return;
    // Homing takes the position box as well, so text there that is no number stops the command;
    // moveType plays no part.
    const std::optional<MotionNumbers> numbers = ReadMotionNumbers(true);
    if (!numbers) return;
    const std::int32_t reverse = view_.IsChecked(Control::homeReverseCheckbox) ? -1 : 0;
    api_.zelCmdExecuteHoming(static_cast<std::uint32_t>(axis), numbers->position, numbers->speed,
                             numbers->acceleration, reverse);
}

void FormLogic::CancelMotionButtonClick() {
    // The number boxes are not read, so bad text in them cannot hold up a cancel.
    const int axis = SelectedAxis();
    if (axis >= 0) api_.zelCmdCancelMove(static_cast<std::uint32_t>(axis), 0);
}

// outputStates is refreshed by ShowOnlineStatus, not here, so two clicks between refreshes send
// the same state. For outputs 0 and 1 the next Timer1Tick with a configuration loaded sends
// controllerArmed, replacing the choice made here.
void FormLogic::DigitalOutputLEDClick(int index) {
    // Toggled relative to the state the controller last reported.
    const std::int32_t state = outputStates.at(static_cast<std::size_t>(index)) != 0 ? 0 : -1;
    api_.zelCmdSetDigitalOutput(IO_PORT, static_cast<std::uint32_t>(index), state);
}

}  // namespace trelk::sample
