#pragma once
// The face of a button painted in one flat colour (an owner-drawn button): a
// raised edge, sunken while pressed, and its caption centred in the button's font.
#include <windows.h>

namespace trelk::sample::win32 {

void DrawColourButton(const DRAWITEMSTRUCT& item, COLORREF face);

}  // namespace trelk::sample::win32
