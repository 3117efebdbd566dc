// The Win32 window as the layout table lays it out (the table's own content is
// checked against the layout by the Qt window's tests): every control of the kind
// its row names, in its place (inside its frames) at 15 twips to the pixel, with
// its caption, and the box groups' boxes, seen from another process.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/sample/win32/window_fixture.h"

using namespace trelk::sample;
using namespace trelk::sample::win32::test;

namespace {

struct WindowKind {
    const char* windowClass;
    LONG buttonType;  // BS_… for buttons, -1 for the others
};

WindowKind KindOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::Frame: return {"button", BS_GROUPBOX};
    case ControlKind::Label: return {"static", -1};
    case ControlKind::CheckBox: return {"button", BS_AUTOCHECKBOX};
    case ControlKind::Button: return {"button", BS_PUSHBUTTON};
    case ControlKind::ColourButton: return {"button", BS_OWNERDRAW};
    case ControlKind::OptionButton: return {"button", BS_AUTORADIOBUTTON};
    case ControlKind::TextBox: return {"edit", -1};
    case ControlKind::ComboBox: return {"combobox", -1};
    case ControlKind::BoxGroup:
    case ControlKind::Timer: break;
    }
    return {"", -1};
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Where the window shows child, in its client area.
RECT PlaceInWindow(HWND window, HWND child) {
    RECT place;
    GetWindowRect(child, &place);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Where the layout puts a rectangle of a control of parent, in pixels of the window.
RECT Expected(TwipsRect twips, Control parent) {
    while (parent != Control::Form1) {
        const LayoutRow& frame = LayoutOf(parent);
        twips.left += frame.place.left;
        twips.top += frame.place.top;
        parent = frame.parent;
    }
    const int left = TwipsToPixels(twips.left);
    const int top = TwipsToPixels(twips.top);
    return {left, top, left + TwipsToPixels(twips.width), top + TwipsToPixels(twips.height)};
}

testing::AssertionResult SamePlace(const RECT& actual, const RECT& expected) {
    if (EqualRect(&actual, &expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at (" << actual.left << ", " << actual.top << ") " << actual.right - actual.left
                                       << " x " << actual.bottom - actual.top << ", laid out at (" << expected.left
                                       << ", " << expected.top << ") " << expected.right - expected.left << " x "
                                       << expected.bottom - expected.top;
}

}  // namespace

TEST_F(Win32Window, EveryControlWhereTheLayoutPutsIt) {
    for (const LayoutRow& row : Layout()) {
        if (row.kind == ControlKind::BoxGroup || row.kind == ControlKind::Timer) continue;
        SCOPED_TRACE(row.name);
        HWND child = window.Child(row.control);
        ASSERT_NE(child, nullptr);
        const WindowKind kind = KindOf(row.kind);
        char windowClass[64] = {};
        GetClassNameA(child, windowClass, sizeof windowClass);
        EXPECT_EQ(Lower(windowClass), kind.windowClass);
        if (kind.buttonType >= 0) {
            EXPECT_EQ(GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK, kind.buttonType);
        }
        EXPECT_TRUE(SamePlace(PlaceInWindow(window.Window(), child), Expected(row.place, row.parent)));
        // The two labels the timer loop writes from its first tick on.
        if (row.control != Control::serialLabel && row.control != Control::logLabel) {
            EXPECT_EQ(window.Text(row.control), row.caption);
        }
        EXPECT_TRUE(window.Enabled(row.control));
    }
    EXPECT_TRUE(window.Checked(Control::absoluteMotionOption));
    EXPECT_FALSE(window.Checked(Control::relativeMotionOption));
    EXPECT_FALSE(window.Checked(Control::homeReverseCheckbox));
}

TEST_F(Win32Window, BoxGroupsHaveABoxPerIndexWhereTheLayoutPutsIt) {
    for (Control group : {Control::digitalInputLED, Control::digitalOutputLED}) {
        const LayoutRow& row = LayoutOf(group);
        SCOPED_TRACE(row.name);
        ASSERT_GT(BoxCount(group), 0);
        for (int i = 0; i < BoxCount(group); ++i) {
            SCOPED_TRACE(i);
            HWND box = window.Box(group, i);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(SamePlace(PlaceInWindow(window.Window(), box), Expected(BoxPlace(group, i), row.parent)));
        }
        EXPECT_EQ(window.Box(group, BoxCount(group)), nullptr) << "a box more than the group has";
    }
}

namespace {

// A control with an edge all round (a text box's sunken edge, a box's frame) that
// a label's place reaches into from above.
struct Edged {
    std::string name;
    RECT place;
};

std::vector<Edged> EdgedControls() {
    std::vector<Edged> controls;
    for (const LayoutRow& row : Layout()) {
        if (row.kind == ControlKind::TextBox) controls.push_back({row.name, Expected(row.place, row.parent)});
        if (row.kind != ControlKind::BoxGroup) continue;
        for (int i = 0; i < BoxCount(row.control); ++i) {
            controls.push_back({std::string(row.name) + " " + std::to_string(i), Expected(BoxPlace(row.control, i), row.parent)});
        }
    }
    return controls;
}

// The colour of the window's own background, as painted at its corner (outside
// every frame).
COLORREF Background(const Picture& picture) { return picture.At(1, 1); }

// Whether some pixel inside place is not the background.
bool HasInk(const Picture& picture, const RECT& place, COLORREF background) {
    for (LONG y = place.top; y < place.bottom; ++y) {
        for (LONG x = place.left; x < place.right; ++x) {
            if (picture.At(x, y) != background) return true;
        }
    }
    return false;
}

// The labels whose caption is the layout's (the timer loop writes the other two).
bool CaptionedLabel(const LayoutRow& row) {
    return row.kind == ControlKind::Label && row.control != Control::serialLabel && row.control != Control::logLabel;
}

// The window's picture once it has painted every edged control (their left edges
// no longer the background) and every label's caption: the window paints after it
// appears.
Picture PaintedPicture(const RemoteWindow& window) {
    Picture picture;
    const bool painted = WaitUntil([&] {
        picture = window.Capture();
        const COLORREF background = Background(picture);
        for (const Edged& control : EdgedControls()) {
            if (picture.At(control.place.left, (control.place.top + control.place.bottom) / 2) == background) return false;
        }
        for (const LayoutRow& row : Layout()) {
            if (CaptionedLabel(row) && !HasInk(picture, Expected(row.place, row.parent), background)) return false;
        }
        return true;
    });
    EXPECT_TRUE(painted) << "the window did not paint its text boxes, boxes and labels";
    return picture;
}

}  // namespace

TEST_F(Win32Window, LabelsLieUnderTheTextBoxesAndBoxesTheyReachInto) {
    const Picture picture = PaintedPicture(window);
    int overlaps = 0;
    for (const LayoutRow& label : Layout()) {
        if (label.kind != ControlKind::Label) continue;
        const RECT labelPlace = Expected(label.place, label.parent);
        for (const Edged& control : EdgedControls()) {
            RECT common;
            if (!IntersectRect(&common, &labelPlace, &control.place) || common.top != control.place.top) continue;
            SCOPED_TRACE(std::string(label.name) + " over " + control.name);
            ++overlaps;
            // The top edge is painted as the left one, which no label reaches (a sunken
            // edge's outer line, a frame): along the overlap, clear of the corners.
            const COLORREF edge = picture.At(control.place.left, (control.place.top + control.place.bottom) / 2);
            int covered = 0;
            for (LONG x = std::max(common.left, control.place.left + 1); x < std::min(common.right, control.place.right - 1);
                 ++x) {
                if (picture.At(x, control.place.top) != edge) ++covered;
            }
            EXPECT_EQ(covered, 0) << "pixels of the top edge painted over by the label";
        }
    }
    // "Position" over its text box, "P11 Digital Inputs" over the input boxes, ...
    EXPECT_GE(overlaps, 4) << "the layout no longer lets labels reach into other controls";
}

TEST_F(Win32Window, EveryLabelsCaptionFitsItsPlace) {
    const Picture picture = PaintedPicture(window);
    const COLORREF background = Background(picture);
    for (const LayoutRow& label : Layout()) {
        if (!CaptionedLabel(label)) continue;
        SCOPED_TRACE(label.name);
        const RECT place = Expected(label.place, label.parent);
        // A line cut off at the bottom leaves ink in the label's last rows (the very
        // last may be the edge of a control beneath it).
        LONG lowestInk = -1;
        for (LONG y = place.top; y < place.bottom - 1; ++y) {
            for (LONG x = place.left; x < place.right; ++x) {
                if (picture.At(x, y) != background) lowestInk = y;
            }
        }
        ASSERT_GE(lowestInk, place.top) << "the caption is not painted";
        EXPECT_LT(lowestInk, place.bottom - 4) << "ink down to row " << lowestInk - place.top << " of "
                                               << place.bottom - place.top << ": a line does not fit";
    }
}
