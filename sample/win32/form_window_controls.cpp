// The child windows of Form1, made from the layout table at 15 twips to the pixel.
// All are children of the window itself, placed by the frames they lie in, so that
// the window gets every control's notifications.
#include <cmath>

#include "sample/win32/control_ids.h"
#include "sample/win32/form_window.h"
#include "sample/win32/indicator_box.h"
#include "sample/win32/press_release_hook.h"
#include "sample/win32/screen_scale.h"

namespace trelk::sample::win32 {

namespace {

// The dialog face, at the screen's pixels per inch (15 twips to the pixel at 96).
// The layout was made for a narrow 8.25 pt sans serif face; the dialog face made
// semi-condensed keeps every caption inside its control (as the Qt window does).
constexpr const char* FONT_FACE = "MS Shell Dlg";
constexpr double SEMI_CONDENSED = 0.875;
constexpr double POINTS_PER_INCH = 72.0;
constexpr int NARROWING_STEP_PERCENT = 5;
constexpr int MOST_NARROWED_PERCENT = 70;
// Room for the drop-down list below a combo box's edit field [pixels at 96 per inch].
constexpr int COMBO_LIST_HEIGHT = 120;
// What a combo box's edit field adds to its item height [pixels at 96 per inch].
constexpr int COMBO_FIELD_BORDER = 6;

// The window-relative place of a control laid out inside parent.
POINT Origin(Control parent) {
    POINT origin{0, 0};
    while (parent != Control::Form1) {
        const LayoutRow& frame = LayoutOf(parent);
        origin.x += frame.place.left;
        origin.y += frame.place.top;
        parent = frame.parent;
    }
    return origin;
}

RECT Place(const TwipsRect& twips, Control parent) {
    const POINT origin = Origin(parent);
    const int left = TwipsToScreenPixels(origin.x + twips.left);
    const int top = TwipsToScreenPixels(origin.y + twips.top);
    return {left, top, left + TwipsToScreenPixels(twips.width), top + TwipsToScreenPixels(twips.height)};
}

struct WindowKind {
    const char* windowClass;
    DWORD style;
    DWORD exStyle;
};

WindowKind KindOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::Frame: return {"BUTTON", BS_GROUPBOX, 0};
    case ControlKind::Label: return {"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::CheckBox: return {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::Button: return {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::ColourButton: return {"BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0};
    case ControlKind::OptionButton: return {"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP, 0};
    case ControlKind::TextBox: return {"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::ComboBox: return {"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0};
    case ControlKind::BoxGroup: return {INDICATOR_BOX_CLASS, 0, 0};
    case ControlKind::Timer: break;
    }
    return {nullptr, 0, 0};
}

}  // namespace

HFONT FormWindow::Font(FontSize size, int narrowerPercent) {
    const int height = static_cast<int>(std::lround(size.points * ScreenDpi() / POINTS_PER_INCH));
    HFONT& font = fonts_[{height, size.bold, narrowerPercent}];
    if (font != nullptr) return font;
    auto make = [&](int width) {
        return CreateFontA(-height, width, 0, 0, size.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, FONT_FACE);
    };
    // The face at its own width, measured, then made again narrower by that factor.
    HFONT natural = make(0);
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, natural);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    DeleteObject(natural);
    font = make(static_cast<int>(std::lround(metrics.tmAveCharWidth * SEMI_CONDENSED * narrowerPercent / 100.0)));
    return font;
}

HFONT FormWindow::FittedFont(const LayoutRow& row) {
    const RECT place = Place(row.place, row.parent);
    HDC screen = GetDC(nullptr);
    HFONT font = Font(row.font);
    // A face wider than the layout's own (wine's replacement of the dialog face)
    // breaks a caption into more lines than the place holds: "Home Dir Reverse"
    // takes two, as in the Qt window, when narrowed a little.
    for (int percent = 100; percent >= MOST_NARROWED_PERCENT; percent -= NARROWING_STEP_PERCENT) {
        font = Font(row.font, percent);
        HGDIOBJ previous = SelectObject(screen, font);
        RECT needed{0, 0, place.right - place.left, 0};
        DrawTextA(screen, row.caption, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
        SelectObject(screen, previous);
        if (needed.bottom <= place.bottom - place.top && needed.right <= place.right - place.left) break;
    }
    ReleaseDC(nullptr, screen);
    return font;
}

HWND FormWindow::MakeControl(const LayoutRow& row, HINSTANCE instance) {
    const WindowKind kind = KindOf(row.kind);
    // An option button that follows another one stays in its group; every other
    // control starts a group of its own, which ends the option buttons' group.
    const bool continuesGroup = row.kind == ControlKind::OptionButton && Index(row.control) > 0 &&
                                LayoutOf(static_cast<Control>(Index(row.control) - 1)).kind == ControlKind::OptionButton;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (continuesGroup ? 0 : WS_GROUP) | kind.style;
    RECT place = Place(row.place, row.parent);
    if (row.kind == ControlKind::ComboBox) place.bottom += DesignToScreenPixels(COMBO_LIST_HEIGHT);
    HWND child = CreateWindowExA(kind.exStyle, kind.windowClass, row.caption, style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(row.control))), instance, nullptr);
    const HFONT font = row.kind == ControlKind::Label ? FittedFont(row) : Font(row.font);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (row.kind == ControlKind::ComboBox) {
        for (const char* item : AXIS_ITEMS) SendMessageA(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // The edit field as high as the layout makes it (the field adds its border to the item height).
        const int fieldHeight = TwipsToScreenPixels(row.place.height);
        SendMessageA(child, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                     fieldHeight - DesignToScreenPixels(COMBO_FIELD_BORDER));
    }
    if (row.raises == Raises::PressAndRelease) HookPressAndRelease(child);
    return child;
}

void FormWindow::MakeControls(HINSTANCE instance) {
    controls_[Index(Control::Form1)] = window_;
    for (const LayoutRow& row : Layout()) {
        if (row.kind == ControlKind::Timer) continue;
        if (row.kind == ControlKind::BoxGroup) {
            const WindowKind kind = KindOf(row.kind);
            for (int i = 0; i < BoxCount(row.control); ++i) {
                const RECT place = Place(BoxPlace(row.control, i), row.parent);
                HWND box = CreateWindowExA(0, kind.windowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place.left,
                                           place.top, place.right - place.left, place.bottom - place.top, window_,
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(BoxId(row.control, i))),
                                           instance, nullptr);
                SetBoxColour(box, GetSysColor(COLOR_BTNFACE));
                Boxes(row.control).push_back(box);
            }
            continue;
        }
        controls_[Index(row.control)] = MakeControl(row, instance);
    }
    // Labels below every other control (a label's place reaches a pixel into the
    // text box or the boxes beneath it, whose top edge must show), and frames below
    // the labels, a frame inside another above that one (the table lists the outer
    // first): a frame paints only where no control and no inner frame covers it.
    const std::span<const LayoutRow> rows = Layout();
    for (const LayoutRow& row : rows) {
        if (row.kind != ControlKind::Label) continue;
        SetWindowPos(Child(row.control), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row->kind != ControlKind::Frame) continue;
        SetWindowPos(Child(row->control), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    SendMessageA(Child(Control::absoluteMotionOption), BM_SETCHECK, BST_CHECKED, 0);
}

}  // namespace trelk::sample::win32
