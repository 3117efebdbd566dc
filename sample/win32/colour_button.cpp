/*
 * Paints an owner-drawn button from back to front: flat fill, edge, caption, then the focus
 * rectangle, with the item state choosing the variants.
 */
#include "sample/win32/colour_button.h"

#include <string>

namespace trelk::sample::win32 {

void DrawColourButton(const DRAWITEMSTRUCT& item, COLORREF face) {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    HBRUSH fill = CreateSolidBrush(face);
    FillRect(dc, &area, fill);
    DeleteObject(fill);
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    DrawEdge(dc, &area, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    // One place more for the terminating null, cut off again below: a caption of 3 characters
    // needs 4, then is resized to 3.
    std::string caption(static_cast<std::size_t>(GetWindowTextLengthA(item.hwndItem)) + 1, '\0');
    caption.resize(static_cast<std::size_t>(GetWindowTextA(item.hwndItem, caption.data(), static_cast<int>(caption.size()))));
    RECT text = area;
    // The caption moves with the sunken face.
    if (pressed) OffsetRect(&text, 1, 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor((item.itemState & ODS_DISABLED) != 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if ((item.itemState & ODS_FOCUS) != 0) {
        RECT focus = area;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace trelk::sample::win32
