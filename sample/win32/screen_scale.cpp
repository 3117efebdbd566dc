#include "sample/win32/screen_scale.h"

#include <windows.h>

namespace trelk::sample::win32 {

namespace {
constexpr int TWIPS_PER_INCH = 1440;
constexpr int DESIGN_DPI = 96;
}  // namespace

int ScreenDpi() {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int perInch = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return perInch > 0 ? perInch : DESIGN_DPI;
    }();
    return dpi;
}

int TwipsToScreenPixels(int twips) { return MulDiv(twips, ScreenDpi(), TWIPS_PER_INCH); }

int DesignToScreenPixels(int pixels) { return MulDiv(pixels, ScreenDpi(), DESIGN_DPI); }

}  // namespace trelk::sample::win32
