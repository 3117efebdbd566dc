// Form1's start and its timer loop: connect while offline, exchange and show the
// status while online, and follow the arm state.
#include "sample/form/form_logic.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "sample/form/number_text.h"

namespace trelk::sample {

FormLogic::FormLogic(Exports& api, FormView& view, std::filesystem::path programFolder)
    : api_(api), view_(view), programFolder_(std::move(programFolder)) {}

void FormLogic::Start() {
    // The library and the configuration file are found in the program's folder.
    std::error_code ignored;
    std::filesystem::current_path(programFolder_, ignored);
    controllerOnline = 0;
    controllerArmed = 0;
    jogAxis = -1;
    view_.SelectItem(Control::axisCombobox, 0);
    view_.SelectOption(Control::absoluteMotionOption);
    moveType = MOVE_ABSOLUTE;
    armParameter = ARM_PARAMETER;
    api_.zelAPIOpenConsole();
    api_.zelAPIInitialize();
    configurationLoaded = api_.zelAPILoadXMLConfig(CONFIGURATION_FILE) == RESULT_OK;
    view_.StartTimer(Control::Timer1, TIMER_INTERVAL_MS);
}

void FormLogic::Timer1Tick() {
    // Without a configuration the program stays idle for its whole run.
    if (!configurationLoaded) return;
    api_.zelStatusIsOnline(&controllerOnline);
    api_.zelStatusIsArmed(&controllerArmed);
    // Outputs 0 and 1 of the port follow the armed state on every tick.
    api_.zelCmdSetDigitalOutput(IO_PORT, 0u, controllerArmed);
    api_.zelCmdSetDigitalOutput(IO_PORT, 1u, controllerArmed);

    const int axis = SelectedAxis();
    if (controllerArmed != 0 && axis >= 0) {
        std::uint8_t moving = 0;
        api_.zelStatusIsMoving(static_cast<std::uint32_t>(axis), &moving);
        view_.SetEnabled(Control::executeMotionButton, moving == 0);
        view_.SetEnabled(Control::homeButton, moving == 0);
        view_.SetEnabled(Control::cancelMotionButton, moving != 0);
    }
    if (controllerArmed == 0 && previousArmed != 0) {
        // Left the armed state, by the user's disarm or by the controller itself.
        UpdateArmControls(false);
        view_.SetText(Control::logLabel, NewestNotification());
    }

    // The flag read above: the tick that connects still ends as an offline tick.
    if (controllerOnline != 0) {
        ShowOnlineStatus();
    } else {
        TryToConnect();
    }
    previousArmed = controllerArmed;
}

void FormLogic::ShowOnlineStatus() {
    api_.zelCmdDataExchange();
    for (std::size_t axis = 0; axis < axisPositions.size(); ++axis) {
        api_.zelStatusGetAxisPosition(static_cast<std::uint32_t>(axis), &axisPositions[axis]);
    }
    view_.SetText(Control::xPosTextbox, PositionText(axisPositions[0]));
    view_.SetText(Control::yPosTextbox, PositionText(axisPositions[1]));
    view_.SetText(Control::zPosTextbox, PositionText(axisPositions[2]));
    for (std::size_t i = 0; i < inputStates.size(); ++i) {
        api_.zelStatusGetDigitalInput(IO_PORT, static_cast<std::uint32_t>(i), &inputStates[i]);
        view_.PaintBox(Control::digitalInputLED, static_cast<int>(i), inputStates[i] != 0 ? Shade::Set : Shade::Clear);
    }
    for (std::size_t i = 0; i < outputStates.size(); ++i) {
        api_.zelStatusGetDigitalOutput(IO_PORT, static_cast<std::uint32_t>(i), &outputStates[i]);
        view_.PaintBox(Control::digitalOutputLED, static_cast<int>(i),
                       outputStates[i] != 0 ? Shade::Set : Shade::Clear);
    }
}

void FormLogic::TryToConnect() {
    view_.SetText(Control::serialLabel, "Serial: OFFLINE");
    view_.SetText(Control::logLabel, "Controller OFFLINE");
    for (Control group : {Control::digitalInputLED, Control::digitalOutputLED}) {
        for (int i = 0; i < BoxCount(group); ++i) view_.PaintBox(group, i, Shade::Background);
    }
    if (api_.zelAPIConnect("", TIMER_INTERVAL_MS, LINK_TIMEOUT_MS) == RESULT_OK) {
        char serial[11] = {};
        api_.zelStatusGetSerial(serial);
        view_.SetText(Control::serialLabel, "Serial: " + TrimSpaces(serial));
        view_.SetText(Control::logLabel, "");
    }
}

std::string FormLogic::NewestNotification() {
    // Room for the longest notification the library hands out; it writes no
    // terminating zero and says how many characters it wrote.
    char buffer[1024] = {};
    std::int32_t length = 0;
    api_.zelAPIGetLastNotification(buffer, &length);
    length = std::clamp<std::int32_t>(length, 0, static_cast<std::int32_t>(sizeof buffer) - 1);
    return TrimSpaces(std::string_view(buffer, static_cast<std::size_t>(length)));
}

void FormLogic::UpdateArmControls(bool enabled) {
    for (Control button : {Control::executeMotionButton, Control::cancelMotionButton, Control::homeButton,
                           Control::jogPlusButton, Control::jogMinusButton}) {
        view_.SetEnabled(button, enabled);
    }
    view_.SetText(Control::armButton, enabled ? "DISARM" : "ARM");
    view_.PaintFace(Control::armButton, enabled ? Shade::Set : Shade::Clear);
    if (enabled) view_.SetText(Control::logLabel, "Controller Armed");
}

}  // namespace trelk::sample
