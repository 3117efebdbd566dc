/*
 * Draws a flat coloured box and turns a press and release on it into a button click for the parent
 * window. Each box keeps its state in its own window's extra bytes, so the class must be
 * registered before a box is made. A colour change only marks the box for repainting, and the
 * paint then reads the colour back from those bytes.
 */
#include "sample/win32/indicator_box.h"

namespace trelk::sample::win32 {

namespace {

// The window's extra bytes: its colour, and whether the primary button went down on it.
constexpr int COLOUR_SLOT = 0;
// The offset just past the colour: 8 in a 64-bit build, 4 in a 32-bit one. The class reserves room
// for exactly these two slots.
constexpr int PRESSED_SLOT = sizeof(LONG_PTR);

void Paint(HWND box) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(box, &paint);
    RECT area;
    GetClientRect(box, &area);
    HBRUSH fill = CreateSolidBrush(BoxColour(box));
    FillRect(dc, &area, fill);
    DeleteObject(fill);
    FrameRect(dc, &area, GetSysColorBrush(COLOR_WINDOWTEXT));
    EndPaint(box, &paint);
}

LRESULT CALLBACK BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(box);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers the whole box
    case WM_LBUTTONDOWN:
        SetWindowLongPtrA(box, PRESSED_SLOT, 1);
        SetCapture(box);
        return 0;
    case WM_LBUTTONUP: {
        const bool pressedHere = GetWindowLongPtrA(box, PRESSED_SLOT) != 0;
        SetWindowLongPtrA(box, PRESSED_SLOT, 0);
        if (GetCapture() == box) ReleaseCapture();
        RECT area;
        GetClientRect(box, &area);
        // With the mouse captured the release can lie left of or above the box, so the coordinates
        // are signed: a low word of 0xFFFB is -5, not 65531.
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (pressedHere && PtInRect(&area, at)) {
            const int id = GetDlgCtrlID(box);
            SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box));
        }
        return 0;
    }
    default:
        return DefWindowProcA(box, message, wParam, lParam);
    }
}

}  // namespace

bool RegisterIndicatorBoxClass(HINSTANCE instance) {
    WNDCLASSEXA boxClass{};
    boxClass.cbSize = sizeof boxClass;
    boxClass.lpfnWndProc = BoxProcedure;
    boxClass.cbWndExtra = 2 * sizeof(LONG_PTR);
    boxClass.hInstance = instance;
    boxClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    boxClass.lpszClassName = INDICATOR_BOX_CLASS;
    return RegisterClassExA(&boxClass) != 0;
}

void SetBoxColour(HWND box, COLORREF colour) {
    // An unchanged colour causes no repaint, so repeated updates do not flicker.
    if (BoxColour(box) == colour) return;
    SetWindowLongPtrA(box, COLOUR_SLOT, static_cast<LONG_PTR>(colour));
    InvalidateRect(box, nullptr, FALSE);
}

COLORREF BoxColour(HWND box) { return static_cast<COLORREF>(GetWindowLongPtrA(box, COLOUR_SLOT)); }

}  // namespace trelk::sample::win32
