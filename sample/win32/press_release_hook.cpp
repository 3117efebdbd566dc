#include "sample/win32/press_release_hook.h"

namespace trelk::sample::win32 {

namespace {

WNDPROC OriginalProcedure(HWND button) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(button, GWLP_USERDATA)); }

void Tell(HWND button, bool pressed) {
    SendMessageA(GetParent(button), PRESS_RELEASE_MESSAGE, static_cast<WPARAM>(GetDlgCtrlID(button)), pressed ? 1 : 0);
}

LRESULT CALLBACK HookProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC original = OriginalProcedure(button);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the second press of a quick double press
        Tell(button, true);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        Tell(button, true);
        // The button captures the mouse for its primary button only; the release
        // of the others must reach it too, wherever the pointer is by then.
        SetCapture(button);
        return 0;
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (GetCapture() == button) ReleaseCapture();
        Tell(button, false);
        return 0;
    case WM_LBUTTONUP: {
        const LRESULT result = CallWindowProcA(original, button, message, wParam, lParam);
        Tell(button, false);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcA(original, button, message, wParam, lParam);
}

}  // namespace

void HookPressAndRelease(HWND button) {
    const LONG_PTR original = GetWindowLongPtrA(button, GWLP_WNDPROC);
    SetWindowLongPtrA(button, GWLP_USERDATA, original);
    SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HookProcedure));
}

}  // namespace trelk::sample::win32
