// Form1's messages passed on to the form's logic, and what the logic reads and
// paints, on the Win32 child windows.
#include "sample/win32/form_window.h"

#include <string>

#include "sample/win32/colour_button.h"
#include "sample/win32/control_ids.h"
#include "sample/win32/indicator_box.h"
#include "sample/win32/press_release_hook.h"
#include "sample/win32/screen_scale.h"

namespace trelk::sample::win32 {

namespace {

// The window's only timer: StartTimer sets it whichever control it is given, and Dispatch calls
// Timer1Tick for this identifier alone.
constexpr UINT_PTR TIMER1_ID = 1;

COLORREF Colour(Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

// The control of a child window identifier, or nothing.
std::optional<Control> ControlOfId(int id) {
    // Index 0 is refused like anything outside the table: 1001 gives control 1, 1000 gives
    // nothing. IDCANCEL (2), which IsDialogMessageA sends for Escape, becomes -998 and is dropped
    // too.
    const int index = id - CONTROL_ID_BASE;
    if (index <= 0 || index >= static_cast<int>(CONTROL_COUNT)) return std::nullopt;
    return static_cast<Control>(index);
}

}  // namespace

// logic_ is declared last, so the members that the view functions use exist before it is handed
// *this, and outlive it.
FormWindow::FormWindow(Exports& api, std::filesystem::path programFolder)
    : logic_(api, *this, std::move(programFolder)) {}

FormWindow::~FormWindow() {
    // The window goes before the fonts, because its controls still use them. After the user has
    // closed it, WM_DESTROY has already set window_ to null and this step is skipped.
    if (window_ != nullptr) DestroyWindow(window_);
    for (const auto& [size, font] : fonts_) DeleteObject(font);
}

bool FormWindow::Create(HINSTANCE instance) {
    if (!RegisterIndicatorBoxClass(instance)) return false;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WINDOW_CLASS;
    if (RegisterClassExA(&windowClass) == 0) return false;

    // A fixed dialog border with a close button and no minimise or maximise, around
    // the laid-out client area.
    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD exStyle = WS_EX_DLGMODALFRAME;
    // The layout gives the client area. AdjustWindowRectEx grows it outwards, which makes left and
    // top negative, so the outer size below is right minus left and bottom minus top.
    RECT frame{0, 0, TwipsToScreenPixels(WINDOW_WIDTH_TWIPS), TwipsToScreenPixels(WINDOW_HEIGHT_TWIPS)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // The last argument reaches WindowProcedure in WM_NCCREATE. window_ is set only when this call
    // returns, and MakeControls needs it as the parent.
    window_ = CreateWindowExA(exStyle, WINDOW_CLASS, WINDOW_CAPTION, style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (window_ == nullptr) return false;
    MakeControls(instance);
    return true;
}

void FormWindow::Show(int showCommand) {
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
}

LRESULT CALLBACK FormWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages sent during creation find window_ still null, and those after WM_DESTROY find it
    // null again; both get the default handling, so the logic never sees a half-made window.
    if (self == nullptr || self->window_ != window) return DefWindowProcA(window, message, wParam, lParam);
    return self->Dispatch(message, wParam, lParam);
}

LRESULT FormWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == TIMER1_ID) logic_.Timer1Tick();
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Buttons and boxes share this notification code; others, such as an edit field's changes,
        // are ignored.
        if (HIWORD(wParam) != BN_CLICKED) return 0;
        if (id >= BOX_ID_BASE) {
            // Undoes BoxId: box 3 of group 12 is 2000 + 1200 + 3 = 3203, and 1203 gives back 12
            // and 3. This holds only while an index stays below BOXES_PER_GROUP.
            const int group = (id - BOX_ID_BASE) / BOXES_PER_GROUP;
            logic_.BoxClicked(static_cast<Control>(group), (id - BOX_ID_BASE) % BOXES_PER_GROUP);
        } else if (const std::optional<Control> control = ControlOfId(id)) {
            logic_.Clicked(*control);
        }
        return 0;
    }
    case PRESS_RELEASE_MESSAGE:
        // Sent by the hook, not posted, so the logic has run before the hook goes on. When the
        // primary button comes up over the control, Clicked arrives before MouseButtonReleased,
        // since the hook lets the button handle the release first.
        if (const std::optional<Control> control = ControlOfId(static_cast<int>(wParam))) {
            if (lParam != 0) {
                logic_.MouseButtonPressed(*control);
            } else {
                logic_.MouseButtonReleased(*control);
            }
        }
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.hwndItem != Child(Control::armButton)) return FALSE;
        DrawColourButton(item, armFace_.value_or(GetSysColor(COLOR_BTNFACE)));
        return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
        // Labels, frames, check and option buttons on the window's own background.
        auto dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        // The system owns this brush, so nobody deletes it.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
        // Sends WM_DESTROY before it returns, so window_ is null afterwards.
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        // Closing the window ends the program, without disconnecting the library.
        KillTimer(window_, TIMER1_ID);
        PostQuitMessage(0);
        // Handle() now returns null, which keeps the message loop from passing a destroyed window
        // to IsDialogMessageA. The timer had to be stopped first, while the handle was known.
        window_ = nullptr;
        return 0;
    default:
        return DefWindowProcA(window_, message, wParam, lParam);
    }
}

COLORREF FormWindow::ColourOf(Shade shade) {
    switch (shade) {
    case Shade::Set: return Colour(SET_RGB);
    case Shade::Clear: return Colour(CLEAR_RGB);
    case Shade::Background: break;
    }
    return GetSysColor(COLOR_BTNFACE);
}

std::string FormWindow::Text(Control control) const {
    HWND child = Child(control);
    // One character more for the terminating null. The reported length may exceed the real one, so
    // the text is then cut to the count actually copied; an empty control gives an empty string.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(child)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(child, text.data(), static_cast<int>(text.size()))));
    return text;
}

void FormWindow::SetText(Control control, const std::string& text) {
    // Every tick shows the positions again: an unchanged text is left alone, so
    // that the box neither flickers nor loses its caret.
    if (Text(control) == text) return;
    SetWindowTextA(Child(control), text.c_str());
    // This caption is painted through WM_DRAWITEM, so a new text needs a repaint request.
    if (control == Control::armButton) InvalidateRect(Child(control), nullptr, FALSE);
}

bool FormWindow::IsEnabled(Control control) const { return IsWindowEnabled(Child(control)) != FALSE; }

void FormWindow::SetEnabled(Control control, bool enabled) {
    if (IsEnabled(control) != enabled) EnableWindow(Child(control), enabled ? TRUE : FALSE);
}

bool FormWindow::IsChecked(Control control) const {
    return SendMessageA(Child(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void FormWindow::SelectOption(Control option) {
    for (const LayoutRow& row : Layout()) {
        // BM_SETCHECK does not clear the other option buttons as a user's click does, so every
        // option in the same frame is set or cleared here. The frame comes from the layout, as all
        // controls are children of the window itself.
        if (row.kind != ControlKind::OptionButton || row.parent != LayoutOf(option).parent) continue;
        SendMessageA(Child(row.control), BM_SETCHECK, row.control == option ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void FormWindow::SelectItem(Control comboBox, int index) {
    // Raises no selection notification; an index of -1 clears the selection.
    SendMessageA(Child(comboBox), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void FormWindow::PaintFace(Control button, Shade shade) {
    if (button != Control::armButton) return;
    // Only remembered here; the WM_DRAWITEM that follows the invalidation paints with it.
    armFace_ = ColourOf(shade);
    InvalidateRect(Child(button), nullptr, FALSE);
}

void FormWindow::PaintBox(Control group, int index, Shade shade) {
    // An index outside the group, negative ones included, throws std::out_of_range.
    SetBoxColour(Boxes(group).at(static_cast<std::size_t>(index)), ColourOf(shade));
}

void FormWindow::StartTimer(Control, int intervalMs) {
    // Starting again with the same identifier replaces the running timer, so a second call changes
    // the interval instead of adding a timer. The window must exist by then, hence Create before
    // Start.
    SetTimer(window_, TIMER1_ID, static_cast<UINT>(intervalMs), nullptr);
}

}  // namespace trelk::sample::win32
