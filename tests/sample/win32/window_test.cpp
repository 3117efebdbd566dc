// The Win32 test window under wine, driven by window messages from this process
// against the simulated controller here: it connects by itself and shows the
// serial, the positions and the inputs; arms (DISARM on green) and disarms (ARM on
// red); a jog button held sends the move and its release the cancel; Execute sends
// the move of the boxes; an output box toggles its output; a box without a number
// sends nothing. What the window sent is checked in the controller's record.
// Before the system headers, whose macros take some of its names (ABSOLUTE, RELATIVE).
#include "sim/protocol.h"

#include <cstring>
#include <string>

#include "sample/form/form_logic.h"
#include "tests/sample/win32/window_fixture.h"

using namespace std::chrono_literals;
using namespace trelk::sample;
using namespace trelk::sample::win32::test;

namespace {

namespace code = trelk::sim::protocol::code;

const COLORREF SET = RGB(SET_RGB.red, SET_RGB.green, SET_RGB.blue);
const COLORREF CLEAR = RGB(CLEAR_RGB.red, CLEAR_RGB.green, CLEAR_RGB.blue);

template <typename Value>
Value At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    Value value{};
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

constexpr Control MOTION_BUTTONS[] = {Control::executeMotionButton, Control::cancelMotionButton, Control::homeButton,
                                      Control::jogPlusButton, Control::jogMinusButton};

}  // namespace

TEST_F(Win32Window, ConnectsByItselfAndShowsTheSerialPositionsAndInputs) {
    char caption[64] = {};
    GetWindowTextA(window.Window(), caption, sizeof caption);
    EXPECT_STREQ(caption, "TRELK Motion API TestApp");
    RECT client;
    ASSERT_TRUE(GetClientRect(window.Window(), &client));
    EXPECT_EQ(client.right, 439);
    EXPECT_EQ(client.bottom, 352);
    const LONG style = GetWindowLongA(window.Window(), GWL_STYLE);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0) << "a fixed dialog border";

    StartConnected();
    EXPECT_EQ(window.Text(Control::logLabel), "");
    EXPECT_EQ(simulator->CyclePeriod(), 10u) << "the timer's interval";
    simulator->SetPosition(1, -2500);
    simulator->SetDigitalInputs(0b1001u | 1u << 15, 0xFFFFFFFFu);
    ASSERT_TRUE(WaitUntil([&] { return window.Text(Control::yPosTextbox) == "-2.5"; }))
        << window.Text(Control::yPosTextbox);
    EXPECT_EQ(window.Text(Control::xPosTextbox), "0");
    ASSERT_TRUE(WaitUntil([&] { return window.BoxColour(Control::digitalInputLED, 15) == SET; }));
    for (int i = 0; i < 16; ++i) {
        const bool on = i == 0 || i == 3 || i == 15;
        EXPECT_EQ(window.BoxColour(Control::digitalInputLED, i), on ? SET : CLEAR) << "input " << i;
    }
    // Disarmed: outputs 0 and 1 are held off.
    EXPECT_EQ(window.BoxColour(Control::digitalOutputLED, 0), CLEAR);
    EXPECT_EQ(simulator->OutputsApplied() & 0x3u, 0u);
    EXPECT_EQ(window.Text(Control::armButton), "Arm");
}

TEST_F(Win32Window, ArmShowsDisarmInGreenAndDisarmShowsArmInRed) {
    StartConnected();
    Arm();
    // The face shows on the screen once the window's paint reached it (under wine a
    // while after the click that changed it): waited for, as the boxes' colours are.
    EXPECT_TRUE(WaitUntil([&] { return window.FaceColour(Control::armButton) == SET; }))
        << window.FaceColour(Control::armButton);
    EXPECT_EQ(window.Text(Control::logLabel), "Controller Armed");
    EXPECT_TRUE(simulator->Armed());
    EXPECT_EQ(simulator->ArmParameter(), 7);
    for (Control button : MOTION_BUTTONS) {
        // While the axis stands still Cancel is off again from the next tick on.
        if (button != Control::cancelMotionButton) {
            EXPECT_TRUE(window.Enabled(button)) << static_cast<int>(button);
        }
    }

    simulator->ClearReceived();
    window.Click(Control::armButton);
    EXPECT_EQ(window.Text(Control::armButton), "ARM");
    EXPECT_TRUE(WaitUntil([&] { return window.FaceColour(Control::armButton) == CLEAR; }))
        << window.FaceColour(Control::armButton);
    EXPECT_EQ(At<std::uint16_t>(Sent(code::ARM), 8), 0u) << "a disarm";
    EXPECT_FALSE(simulator->Armed());
    // The tick that finds the controller disarmed shows the library's newest
    // notification; from then on the motion buttons stay off (until then the ticks
    // still see the armed status of the last exchange).
    EXPECT_TRUE(WaitUntil([&] { return window.Text(Control::logLabel) == "TRELK Disarmed"; }))
        << window.Text(Control::logLabel);
    for (Control button : MOTION_BUTTONS) EXPECT_FALSE(window.Enabled(button)) << static_cast<int>(button);
    EXPECT_EQ(window.Text(Control::armButton), "ARM");
    EXPECT_EQ(window.FaceColour(Control::armButton), CLEAR);
}

TEST_F(Win32Window, JogButtonHeldSendsTheMoveAndItsReleaseTheCancel) {
    StartConnected();
    Arm();
    const struct {
        Control button;
        UINT down, up;
        WPARAM keys;
        float target;
    } jogs[] = {{Control::jogPlusButton, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 9999.0f},
                {Control::jogMinusButton, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, -9999.0f}};
    window.SetText(Control::axisCombobox, "Y");
    for (const auto& jog : jogs) {
        SCOPED_TRACE(jog.target);
        simulator->ClearReceived();
        window.Press(window.Child(jog.button), jog.down, jog.keys);
        const std::vector<std::uint8_t> move = Sent(code::MOVE);
        EXPECT_EQ(At<std::uint16_t>(move, 8), MOVE_ABSOLUTE);
        EXPECT_EQ(At<std::uint16_t>(move, 10), 1);
        EXPECT_EQ(At<float>(move, 12), jog.target);
        EXPECT_EQ(At<float>(move, 16), 10.0f);
        EXPECT_EQ(At<float>(move, 20), 100.0f / 60.0f);
        EXPECT_EQ(At<std::int32_t>(move, 24), JOG_SEQUENCE_ID);
        EXPECT_TRUE(WaitUntil([&] { return simulator->Moving(1); })) << "the axis does not jog";
        EXPECT_TRUE(simulator->ReceivedWithCode(code::CANCEL).empty()) << "cancelled while held";

        window.Release(window.Child(jog.button), jog.up);
        EXPECT_EQ(At<std::uint32_t>(Sent(code::CANCEL), 8), 1u);
        EXPECT_TRUE(WaitUntil([&] { return !simulator->Moving(1); }));
    }
}

TEST_F(Win32Window, ExecuteSendsTheMoveOfTheBoxesAndThePositionFollows) {
    StartConnected();
    Arm();
    window.SetText(Control::positionTextbox, "12.5");
    window.SetText(Control::speedTextbox, "60000");
    window.SetText(Control::accelTextbox, "10000");
    window.Click(Control::relativeMotionOption);
    window.Click(Control::absoluteMotionOption);
    EXPECT_TRUE(window.Checked(Control::absoluteMotionOption));
    EXPECT_FALSE(window.Checked(Control::relativeMotionOption));
    simulator->ClearReceived();
    window.Click(Control::executeMotionButton);
    const std::vector<std::uint8_t> move = Sent(code::MOVE);
    EXPECT_EQ(At<std::uint16_t>(move, 8), MOVE_ABSOLUTE);
    EXPECT_EQ(At<std::uint16_t>(move, 10), 0);
    EXPECT_EQ(At<float>(move, 12), 12.5f);
    EXPECT_EQ(At<float>(move, 16), 10000.0f);
    EXPECT_EQ(At<float>(move, 20), 1000.0f);  // units per second
    EXPECT_EQ(At<std::int32_t>(move, 24), EXECUTE_SEQUENCE_ID);
    EXPECT_TRUE(WaitUntil([&] { return window.Text(Control::xPosTextbox) == "12.5"; }))
        << window.Text(Control::xPosTextbox);

    // The other option button: the next move is relative.
    window.Click(Control::relativeMotionOption);
    ASSERT_TRUE(WaitUntil([&] { return window.Enabled(Control::executeMotionButton); }));
    simulator->ClearReceived();
    window.Click(Control::executeMotionButton);
    EXPECT_EQ(At<std::uint16_t>(Sent(code::MOVE), 8), MOVE_RELATIVE);
}

TEST_F(Win32Window, OutputBoxClickTogglesItsOutput) {
    StartConnected();
    Arm();
    ASSERT_EQ(window.BoxColour(Control::digitalOutputLED, 2), CLEAR);
    window.ClickBox(Control::digitalOutputLED, 2);
    ASSERT_TRUE(WaitUntil([&] { return window.BoxColour(Control::digitalOutputLED, 2) == SET; }));
    EXPECT_EQ(simulator->OutputsApplied() & 0xFFu, 0x7u);
    window.ClickBox(Control::digitalOutputLED, 2);
    EXPECT_TRUE(WaitUntil([&] { return window.BoxColour(Control::digitalOutputLED, 2) == CLEAR; }));
    EXPECT_EQ(simulator->OutputsApplied() & 0xFFu, 0x3u);
}

TEST_F(Win32Window, BoxWithoutANumberSendsNothing) {
    StartConnected();
    Arm();
    window.SetText(Control::positionTextbox, "12,5");
    simulator->ClearReceived();
    window.Click(Control::executeMotionButton);
    EXPECT_EQ(window.Text(Control::logLabel), "ERROR: The Position box holds no number (\"12,5\"); nothing was sent.");
    EXPECT_TRUE(simulator->ReceivedWithCode(code::MOVE).empty());
}
