#pragma once
// The Win32 test window driven from another process, as a user's clicks and typing
// reach it: the program started in a folder of its own, its window found by class
// and caption, its controls by their child window identifiers, and window messages
// sent to them (BM_CLICK, WM_LBUTTONDOWN/UP, WM_SETTEXT, WM_GETTEXT). Colours are
// read from what the window painted, by a copy of its client area.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sample/form/form_layout.h"

namespace trelk::sample::win32::test {

// A Windows path for a path the build gives: a Unix one is reached through wine's drive Z:.
std::string WindowsPath(const std::string& path);

// The window's client area as painted: 24-bit pixels, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;  // 3 bytes a pixel, rows padded to 4 bytes
    COLORREF At(int x, int y) const;
    bool SaveBitmap(const std::string& path) const;
};

class RemoteWindow {
public:
    RemoteWindow() = default;
    RemoteWindow(const RemoteWindow&) = delete;
    RemoteWindow& operator=(const RemoteWindow&) = delete;
    ~RemoteWindow();  // ends the program if it still runs

    // Starts program, which lies in a folder of its own, and waits for a window of
    // that class and caption (by default the test window's).
    bool Start(const std::string& program, std::chrono::milliseconds timeout = std::chrono::seconds(60),
               const char* windowClass = nullptr);
    // The exit code of the program once it has ended by itself within timeout.
    std::optional<DWORD> ExitCode(std::chrono::milliseconds timeout) const;
    HWND Window() const { return window_; }
    HWND Child(Control control) const;
    HWND Box(Control group, int index) const;

    std::string Text(Control control) const;
    void SetText(Control control, const std::string& text) const;
    bool Enabled(Control control) const;
    bool Checked(Control control) const;
    void Click(Control control) const;  // BM_CLICK
    // A mouse button pressed or released over the middle of the control.
    void Press(HWND child, UINT downMessage, WPARAM keys) const;
    void Release(HWND child, UINT upMessage) const;
    void ClickBox(Control group, int index) const;

    Picture Capture() const;
    // The colour painted in the middle of a box, and just inside the arm button's edge.
    COLORREF BoxColour(Control group, int index) const;
    COLORREF FaceColour(Control button) const;

    // Ends the program; true when it was still running.
    bool Terminate();
    bool Running() const;

private:
    POINT MiddleOf(HWND child) const;
    LRESULT Send(HWND target, UINT message, WPARAM wParam, LPARAM lParam) const;

    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// Polls condition every 10 ms until it holds; false when it did not within timeout.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(10);
    }
    return true;
}

}  // namespace trelk::sample::win32::test
