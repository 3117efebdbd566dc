#pragma once
// Form1 as it was laid out, in twips (1/1440 inch): every control with its kind,
// caption, parent, place, font and the events it raises. Both front-ends make
// their widgets from this one table, at 15 twips to the pixel.
#include <array>
#include <cstdint>
#include <span>

namespace trelk::sample {

// Every control of the window, named as in the layout. Form1 is the window itself.
enum class Control : std::uint8_t {
    Form1,
    motionFrame,
    Label4,
    Label5,
    Label6,
    Label7,
    homeReverseCheckbox,
    Label3,
    homeButton,
    Frame3,
    relativeMotionOption,
    absoluteMotionOption,
    positionTextbox,
    speedTextbox,
    accelTextbox,
    axisCombobox,
    Frame1,
    jogMinusButton,
    jogPlusButton,
    executeMotionButton,
    cancelMotionButton,
    armButton,
    statusFrame,
    serialLabel,
    Label8,
    Label9,
    Label10,
    xPosTextbox,
    yPosTextbox,
    zPosTextbox,
    Label1,
    digitalInputLED,
    Label2,
    digitalOutputLED,
    Frame5,
    logLabel,
    Timer1,
};
inline constexpr std::size_t CONTROL_COUNT = static_cast<std::size_t>(Control::Timer1) + 1;

constexpr std::size_t Index(Control control) { return static_cast<std::size_t>(control); }

enum class ControlKind : std::uint8_t {
    Frame,         // a border with its caption on the top line
    Label,         // text, left aligned, wrapped at word ends
    CheckBox,
    Button,
    ColourButton,  // a button whose face is painted in one colour
    OptionButton,  // one of the option buttons of its frame
    TextBox,
    ComboBox,      // a drop-down list that also takes typed text
    BoxGroup,      // an indexed group of small coloured boxes
    Timer,
};

// What the front-end passes on to the form's logic.
enum class Raises : std::uint8_t {
    Nothing,
    Click,            // FormLogic::Clicked, or BoxClicked for a box of a group
    PressAndRelease,  // FormLogic::MouseButtonPressed and MouseButtonReleased, any mouse button
};

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

struct FontSize {
    double points;
    bool bold;
};

struct LayoutRow {
    Control control;
    const char* name;
    ControlKind kind;
    const char* caption;  // for a text box its text, for a combo box its first item
    Control parent;       // the place is relative to the parent
    TwipsRect place;
    FontSize font;
    Raises raises;
};

inline constexpr const char* WINDOW_CAPTION = "TRELK Motion API TestApp";
// The client area; the window has a fixed dialog border and no minimise or maximise button.
inline constexpr int WINDOW_WIDTH_TWIPS = 6585;
inline constexpr int WINDOW_HEIGHT_TWIPS = 5280;
inline constexpr FontSize BASE_FONT{8.25, false};
inline constexpr int TWIPS_PER_PIXEL = 15;
inline constexpr int TIMER_INTERVAL_MS = 10;

// Twips to pixels at 15 twips to the pixel, to the nearest pixel.
constexpr int TwipsToPixels(int twips) { return (twips + TWIPS_PER_PIXEL / 2) / TWIPS_PER_PIXEL; }

// Every control but the window, in the order the front-ends make them: a frame
// before the controls of the window that lie on it, which then stay on top of it.
std::span<const LayoutRow> Layout();
const LayoutRow& LayoutOf(Control control);

// The items of axisCombobox; the selection index is the axis number.
inline constexpr std::array<const char*, 3> AXIS_ITEMS = {"X", "Y", "Z"};

// The boxes of a group: how many, and where box index lies inside the group's parent.
int BoxCount(Control group);
TwipsRect BoxPlace(Control group, int index);

// Colours of a set and a clear input or output, and of the armed and disarmed arm button.
struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};
inline constexpr Rgb SET_RGB{0, 255, 0};
inline constexpr Rgb CLEAR_RGB{255, 0, 0};

}  // namespace trelk::sample
