#pragma once
// Form1's behaviour without a toolkit: the window state, the load event, the
// 10 ms timer loop and every handler. A front-end makes the widgets from the
// layout table, passes their events on here and does what FormView asks.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "sample/form/exports.h"
#include "sample/form/form_view.h"

namespace trelk::sample {

// The configuration file the program loads from its own folder.
inline constexpr const char* CONFIGURATION_FILE = "trelkConfig.xml";
// The I/O port whose inputs and outputs the window shows.
inline constexpr std::uint32_t IO_PORT = 11;
inline constexpr std::int32_t LINK_TIMEOUT_MS = 2000;
inline constexpr std::int32_t JOG_SEQUENCE_ID = 90;
inline constexpr std::int32_t EXECUTE_SEQUENCE_ID = 99;
inline constexpr double JOG_DISTANCE = 9999.0;
inline constexpr std::int32_t MOVE_ABSOLUTE = 4;
inline constexpr std::int32_t MOVE_RELATIVE = 2;
inline constexpr std::int32_t ARM_PARAMETER = 7;

class FormLogic {
public:
    // programFolder: made current at start, where the configuration file (and a
    // library bound by its name alone) is found.
    FormLogic(Exports& api, FormView& view, std::filesystem::path programFolder);

    // The window's load event: resets the window state, opens the library's
    // console, initialises the library, loads the configuration and starts Timer1.
    void Start();
    // One tick of Timer1.
    void Timer1Tick();

    // Events of the controls whose layout row raises them; others are ignored.
    void Clicked(Control control);
    void BoxClicked(Control group, int index);
    void MouseButtonPressed(Control control);
    void MouseButtonReleased(Control control);

private:
    void UpdateArmControls(bool enabled);
    void ShowOnlineStatus();
    void TryToConnect();
    std::string NewestNotification();

    // The axis number chosen in axisCombobox, -1 when its text is none of its items.
    int SelectedAxis() const;
    // The number in box, or nothing (with the reason in logLabel) when it holds none.
    std::optional<double> ReadNumber(Control box, Control caption);
    struct MotionNumbers {
        double position = 0;
        double speed = 0;
        double acceleration = 0;
    };
    // The motion boxes as typed (the position only where the command takes one), or
    // nothing when one of them holds no number.
    std::optional<MotionNumbers> ReadMotionNumbers(bool withPosition);

    void ArmButtonClick();
    void JogPressed(double target);
    void JogReleased();
    void ExecuteMotionButtonClick();
    void HomeButtonClick();
    void CancelMotionButtonClick();
    void DigitalOutputLEDClick(int index);

    Exports& api_;
    FormView& view_;
    std::filesystem::path programFolder_;

    // Window state.
    bool configurationLoaded = false;
    std::uint8_t controllerOnline = 0;
    std::uint8_t controllerArmed = 0;
    std::uint8_t previousArmed = 0;
    std::int32_t armParameter = 0;
    std::int32_t jogAxis = -1;
    std::int32_t moveType = 0;
    std::array<double, 6> axisPositions{};
    std::array<std::uint8_t, 16> inputStates{};
    std::array<std::uint8_t, 8> outputStates{};
};

}  // namespace trelk::sample
