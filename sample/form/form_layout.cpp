/*
 * Holds the window's controls as one constant table and answers lookups into it. A control's row
 * sits one place below its enum value, so LayoutOf indexes directly instead of searching, and two
 * compile-time checks refuse a table whose length or order breaks that. The small status boxes
 * have no rows of their own: each group has one, and BoxCount and BoxPlace supply the number and
 * the positions of its boxes.
 */
#include "sample/form/form_layout.h"

#include <stdexcept>

namespace trelk::sample {

namespace {

// At 15 twips to the pixel an inch is 96 pixels, so 8.25, 9.75 and 13.5 points come to 11, 13 and
// 18 whole pixels.
constexpr FontSize NORMAL = BASE_FONT;
constexpr FontSize BOLD{8.25, true};
constexpr FontSize LARGE_BOLD{13.5, true};
constexpr FontSize POSITION{9.75, false};

using enum Control;
using enum ControlKind;
constexpr Raises NONE = Raises::Nothing;
constexpr Raises CLICK = Raises::Click;
// Used by the two jog buttons: the press starts the move and the release cancels it, so the logic
// needs both events.
constexpr Raises HOLD = Raises::PressAndRelease;

// The box groups carry no caption and no place of their own: their boxes have theirs.
constexpr LayoutRow LAYOUT[] = {
    {motionFrame, "motionFrame", Frame, "Motion", Form1, {120, 120, 3495, 3855}, NORMAL, NONE},
    {Label4, "Label4", Label, "Position", motionFrame, {240, 360, 735, 255}, NORMAL, NONE},
    {Label5, "Label5", Label, "Speed (units/min)", motionFrame, {240, 960, 1695, 255}, NORMAL, NONE},
    {Label6, "Label6", Label, "Accel (units/sec2)", motionFrame, {240, 1560, 1695, 255}, NORMAL, NONE},
    {Label7, "Label7", Label, "Axis", motionFrame, {240, 2160, 495, 255}, NORMAL, NONE},
    // Only the box shows: the caption does not fit beside it.
    {homeReverseCheckbox, "homeReverseCheckbox", CheckBox, "Check1", motionFrame, {960, 2400, 255, 255}, NORMAL, NONE},
    {Label3, "Label3", Label, "Home Dir Reverse", motionFrame, {1200, 2330, 735, 495}, NORMAL, NONE},
    {homeButton, "homeButton", Button, "Home", motionFrame, {2400, 3240, 855, 375}, NORMAL, CLICK},
    {Frame3, "Frame3", Frame, "Type", motionFrame, {2040, 360, 1215, 975}, NORMAL, NONE},
    {relativeMotionOption, "relativeMotionOption", OptionButton, "Relative", Frame3, {120, 280, 900, 255}, NORMAL, CLICK},
    {absoluteMotionOption, "absoluteMotionOption", OptionButton, "Absolute", Frame3, {120, 520, 950, 255}, NORMAL, CLICK},
    {positionTextbox, "positionTextbox", TextBox, "0", Form1, {360, 720, 1695, 315}, NORMAL, NONE},
    {speedTextbox, "speedTextbox", TextBox, "100", Form1, {360, 1320, 1695, 315}, NORMAL, NONE},
    {accelTextbox, "accelTextbox", TextBox, "10", Form1, {360, 1920, 1695, 315}, NORMAL, NONE},
    {axisCombobox, "axisCombobox", ComboBox, "X", Form1, {360, 2520, 615, 315}, NORMAL, NONE},
    // The jog buttons lie on this frame but belong to the window.
    {Frame1, "Frame1", Frame, "Axis Jog", Form1, {2160, 1560, 1215, 735}, NORMAL, NONE},
    {jogMinusButton, "jogMinusButton", Button, "<<", Form1, {2280, 1800, 495, 375}, BOLD, HOLD},
    {jogPlusButton, "jogPlusButton", Button, ">>", Form1, {2760, 1800, 495, 375}, BOLD, HOLD},
    {executeMotionButton, "executeMotionButton", Button, "Execute", Form1, {2520, 2400, 855, 375}, NORMAL, CLICK},
    {cancelMotionButton, "cancelMotionButton", Button, "Cancel", Form1, {2520, 2880, 855, 375}, NORMAL, CLICK},
    {armButton, "armButton", ColourButton, "Arm", Form1, {360, 3240, 1335, 495}, LARGE_BOLD, CLICK},
    {statusFrame, "statusFrame", Frame, "Status", Form1, {3720, 120, 2775, 3855}, NORMAL, NONE},
    {serialLabel, "serialLabel", Label, "Serial:", statusFrame, {240, 360, 1695, 255}, NORMAL, NONE},
    {Label8, "Label8", Label, "X", statusFrame, {240, 720, 255, 375}, LARGE_BOLD, NONE},
    {Label9, "Label9", Label, "Y", statusFrame, {240, 1200, 255, 375}, LARGE_BOLD, NONE},
    {Label10, "Label10", Label, "Z", statusFrame, {240, 1680, 255, 375}, LARGE_BOLD, NONE},
    {xPosTextbox, "xPosTextbox", TextBox, "0", Form1, {4320, 840, 1935, 375}, POSITION, NONE},
    {yPosTextbox, "yPosTextbox", TextBox, "0", Form1, {4320, 1320, 1935, 375}, POSITION, NONE},
    {zPosTextbox, "zPosTextbox", TextBox, "0", Form1, {4320, 1800, 1935, 375}, POSITION, NONE},
    {Label1, "Label1", Label, "P11 Digital Inputs", statusFrame, {240, 2160, 1335, 255}, NORMAL, NONE},
    {digitalInputLED, "digitalInputLED", BoxGroup, "", statusFrame, {0, 0, 0, 0}, NORMAL, NONE},
    {Label2, "Label2", Label, "P11 Digital Outputs", statusFrame, {240, 2760, 1455, 255}, NORMAL, NONE},
    {digitalOutputLED, "digitalOutputLED", BoxGroup, "", statusFrame, {0, 0, 0, 0}, NORMAL, CLICK},
    {Frame5, "Frame5", Frame, "Log", Form1, {120, 4080, 6375, 1095}, NORMAL, NONE},
    {logLabel, "logLabel", Label, "", Frame5, {240, 240, 5895, 735}, NORMAL, NONE},
    {Timer1, "Timer1", Timer, "", Form1, {0, 0, 0, 0}, NORMAL, NONE},
};
static_assert(std::size(LAYOUT) == CONTROL_COUNT - 1, "every control but the window has one row");

// The right length alone would let two swapped rows through. Form1 has value 0 and no row, hence
// the + 1: motionFrame is 1 and must be row 0, Timer1 is 36 and must be row 35.
constexpr bool RowsInControlOrder() {
    for (std::size_t i = 0; i < std::size(LAYOUT); ++i) {
        if (Index(LAYOUT[i].control) != i + 1) return false;
    }
    return true;
}
static_assert(RowsInControlOrder(), "row i describes control i + 1, so that LayoutOf is an index");

// Boxes are placed 120 twips apart but are 135 wide, so neighbours overlap by 15 twips, one pixel.
constexpr int BOX_WIDTH = 135;
constexpr int BOX_HEIGHT = 255;

}  // namespace

std::span<const LayoutRow> Layout() { return LAYOUT; }

const LayoutRow& LayoutOf(Control control) {
    // Form1's index is 0, and 0 - 1 in the unsigned size type would wrap to a huge index.
    if (control == Control::Form1) throw std::out_of_range("the window has no row of its own");
    return LAYOUT[Index(control) - 1];
}

// The two counts equal the sizes of inputStates and outputStates in FormLogic, whose loops paint
// one box for each element; change both together.
int BoxCount(Control group) {
    switch (group) {
    case Control::digitalInputLED: return 16;
    case Control::digitalOutputLED: return 8;
    default: return 0;
    }
}

// Gives a place inside statusFrame, the parent of both groups. The caller keeps index from 0 to
// BoxCount(group) - 1.
TwipsRect BoxPlace(Control group, int index) {
    if (group == Control::digitalInputLED) {
        // A wider gap between the two bytes of the port.
        const int left = index < 8 ? 240 + 120 * index : 1320 + 120 * (index - 8);
        // Box 7 starts at 240 + 840 = 1080 and box 8 at 1320, a step of 240 in place of 120.
        return {left, 2400, BOX_WIDTH, BOX_HEIGHT};
    }
    // The left edges are those of the first eight inputs, so output 7 at 1080 stands below input
    // 7.
    return {240 + 120 * index, 3000, BOX_WIDTH, BOX_HEIGHT};
}

}  // namespace trelk::sample
