#pragma once
// One small coloured box of an indexed group: a child window painted in its own
// colour with a thin border. A click (the primary button pressed and released over
// the box) is told to the parent as a button's click, with the box's identifier.
#include <windows.h>

namespace trelk::sample::win32 {

inline constexpr const char* INDICATOR_BOX_CLASS = "TRELKMotionAPI_Sample.Box";

bool RegisterIndicatorBoxClass(HINSTANCE instance);
void SetBoxColour(HWND box, COLORREF colour);
COLORREF BoxColour(HWND box);

}  // namespace trelk::sample::win32
