// The Win32 window as the layout table lays it out (the table's own content is
// checked against the layout by the Qt window's tests): every control of the kind
// its row names, in its place (inside its frames) at 15 twips to the pixel, with
// its caption, and the box groups' boxes, seen from another process.
#include <cctype>
#include <string>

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
