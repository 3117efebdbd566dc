#pragma once
// How the Win32 window names its parts, for the window itself and for programs
// that drive it by window messages (the test driver): the window class and the
// child window identifier of every control and of every box of a group.
#include "sample/form/form_layout.h"

namespace trelk::sample::win32 {

inline constexpr const char* WINDOW_CLASS = "TRELKMotionAPI_Sample.Form1";

inline constexpr int CONTROL_ID_BASE = 1000;
inline constexpr int BOX_ID_BASE = 2000;
inline constexpr int BOXES_PER_GROUP = 100;

constexpr int ControlId(Control control) { return CONTROL_ID_BASE + static_cast<int>(control); }
constexpr int BoxId(Control group, int index) {
    return BOX_ID_BASE + BOXES_PER_GROUP * static_cast<int>(group) + index;
}

}  // namespace trelk::sample::win32
