#pragma once
// The layout at the screen's pixels per inch. The program's manifest says it is
// aware of them, so Windows does not scale its window as a bitmap at 125 or 150 %:
// the window scales its layout itself (15 twips to the pixel at 96 per inch).

namespace trelk::sample::win32 {

// The system's pixels per inch (96 unless the user chose a larger scale).
int ScreenDpi();

// Twips as pixels of this screen.
int TwipsToScreenPixels(int twips);

// A length drawn for 96 pixels per inch, as pixels of this screen.
int DesignToScreenPixels(int pixels);

}  // namespace trelk::sample::win32
