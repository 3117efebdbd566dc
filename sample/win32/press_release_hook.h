#pragma once
// A button that tells its parent when any mouse button goes down on it and when it
// comes up again, before or after the button's own handling: a jog runs while a
// mouse button is held. The parent gets PRESS_RELEASE_MESSAGE with the button's
// identifier and 1 (pressed) or 0 (released).
#include <windows.h>

namespace trelk::sample::win32 {

inline constexpr UINT PRESS_RELEASE_MESSAGE = WM_APP + 1;

void HookPressAndRelease(HWND button);

}  // namespace trelk::sample::win32
