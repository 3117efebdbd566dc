/*
 * Runs a program as a child process and works its window from outside through window messages.
 * Start fills in the process handles and the window handle on which the later calls depend;
 * Terminate closes and clears them, and the destructor calls it too. Reading or changing a control
 * means finding the child window by identifier and then sending it a message with a bounded wait.
 * Colours take another path: the client area is copied into a Picture and single pixels are read
 * from it.
 */
#include "tests/sample/win32/remote_window.h"

#include <cstdio>

#include "sample/win32/control_ids.h"

namespace trelk::sample::win32::test {

namespace {

// A message the window does not answer within this time counts as a hung window.
constexpr UINT SEND_TIMEOUT_MS = 20000;

}  // namespace

// "/tmp/a" becomes "Z:\tmp\a"; a path without a leading slash gets no drive, and an empty one
// stays empty.
std::string WindowsPath(const std::string& path) {
    std::string windows = path;
    if (!windows.empty() && windows.front() == '/') windows = "Z:" + windows;
    for (char& c : windows) {
        if (c == '/') c = '\\';
    }
    return windows;
}

COLORREF Picture::At(int x, int y) const {
    // Rows are rounded up to a multiple of 4 bytes, the layout Capture copies: 5 pixels take 15
    // bytes, so each row takes 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t offset = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
    // Checked before any byte is read, so a point outside the picture, or any point of an empty
    // one, gives CLR_INVALID.
    if (x < 0 || y < 0 || x >= width || y >= height || offset + 2 >= bgr.size()) return CLR_INVALID;
    // The bytes lie in the order blue, green, red, while RGB takes red first.
    return RGB(bgr[offset + 2], bgr[offset + 1], bgr[offset]);
}

bool Picture::SaveBitmap(const std::string& path) const {
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;  // rows from the top
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // bgr already holds the row padding that a bitmap file needs, so it is written unchanged.
    info.biSizeImage = static_cast<DWORD>(bgr.size());
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                         std::fwrite(bgr.data(), 1, bgr.size(), out) == bgr.size();
    // fclose comes first so that the file is closed after a failed write too, and so that an error
    // while flushing also counts as failure.
    return std::fclose(out) == 0 && written;
}

RemoteWindow::~RemoteWindow() { Terminate(); }

bool RemoteWindow::Start(const std::string& program, std::chrono::milliseconds timeout, const char* windowClass) {
    // The program also gets its own folder as working directory. The path must use backslashes, as
    // WindowsPath makes them: "C:\a\p.exe" gives "C:\a".
    const std::string folder = program.substr(0, program.find_last_of('\\'));
    // The quotes keep a path with spaces together as one argument.
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process_)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), GetLastError());
        return false;
    }
    const bool found = WaitUntil(
        [&] {
            window_ = FindWindowA(windowClass != nullptr ? windowClass : WINDOW_CLASS, WINDOW_CAPTION);
            // A program that has ended also stops the wait, so an early exit does not use up the
            // whole timeout; window_ then tells the two outcomes apart.
            return (window_ != nullptr && IsWindowVisible(window_)) || !Running();
        },
        timeout);
    return found && window_ != nullptr;
}

std::optional<DWORD> RemoteWindow::ExitCode(std::chrono::milliseconds timeout) const {
    // No value both for a program that was not started and for one still running at the timeout.
    // The handle stays open, so the code can be asked for again until Terminate.
    if (process_.hProcess == nullptr ||
        WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

bool RemoteWindow::Running() const {
    // A wait of zero only polls: WAIT_TIMEOUT means the process has not ended yet.
    return process_.hProcess != nullptr && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

bool RemoteWindow::Terminate() {
    if (process_.hProcess == nullptr) return false;
    // Asked before the kill, so that the result tells a program ended here from one that had
    // already ended.
    const bool running = Running();
    if (running) {
        TerminateProcess(process_.hProcess, 0);
        // TerminateProcess does not wait for the end. Win32Window::TearDown deletes the program's
        // folder right afterwards, which needs the executable released.
        WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    // With the handles cleared, a second call returns false at the top, so the destructor may
    // follow an explicit Terminate.
    process_ = {};
    window_ = nullptr;
    return running;
}

HWND RemoteWindow::Child(Control control) const { return GetDlgItem(window_, ControlId(control)); }

HWND RemoteWindow::Box(Control group, int index) const { return GetDlgItem(window_, BoxId(group, index)); }

LRESULT RemoteWindow::Send(HWND target, UINT message, WPARAM wParam, LPARAM lParam) const {
    // Starts at 0, which Checked reads as not checked.
    DWORD_PTR result = 0;
    if (SendMessageTimeoutA(target, message, wParam, lParam, SMTO_NORMAL, SEND_TIMEOUT_MS, &result) == 0) {
        std::fprintf(stderr, "the window did not answer message 0x%x\n", message);
    }
    return static_cast<LRESULT>(result);
}

std::string RemoteWindow::Text(Control control) const {
    char text[1024] = {};
    // The system carries the buffer of WM_GETTEXT across the process border. At most 1023
    // characters arrive, plus the terminator.
    Send(Child(control), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

void RemoteWindow::SetText(Control control, const std::string& text) const {
    Send(Child(control), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool RemoteWindow::Enabled(Control control) const { return IsWindowEnabled(Child(control)) != FALSE; }

bool RemoteWindow::Checked(Control control) const { return Send(Child(control), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Sent rather than posted, so the call returns once the control has handled the click or the send
// has timed out.
void RemoteWindow::Click(Control control) const { Send(Child(control), BM_CLICK, 0, 0); }

POINT RemoteWindow::MiddleOf(HWND child) const {
    RECT area;
    GetClientRect(child, &area);
    // Relative to the control itself, as mouse messages expect: a client area of 20 by 16 gives
    // (10, 8).
    return {(area.right - area.left) / 2, (area.bottom - area.top) / 2};
}

void RemoteWindow::Press(HWND child, UINT downMessage, WPARAM keys) const {
    const POINT at = MiddleOf(child);
    Send(child, downMessage, keys, MAKELPARAM(at.x, at.y));
}

void RemoteWindow::Release(HWND child, UINT upMessage) const {
    const POINT at = MiddleOf(child);
    Send(child, upMessage, 0, MAKELPARAM(at.x, at.y));
}

void RemoteWindow::ClickBox(Control group, int index) const {
    Press(Box(group, index), WM_LBUTTONDOWN, MK_LBUTTON);
    Release(Box(group, index), WM_LBUTTONUP);
}

Picture RemoteWindow::Capture() const {
    Picture picture;
    RECT client;
    if (!GetClientRect(window_, &client)) return picture;
    // A client rectangle starts at (0, 0), so right and bottom are its size.
    picture.width = client.right;
    picture.height = client.bottom;
    // PrintWindow gives a blank picture under wine: the window's own DC is copied.
    HDC windowDc = GetDC(window_);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    // A negative height puts the top row first, the order At counts in.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        BitBlt(memoryDc, 0, 0, picture.width, picture.height, windowDc, 0, 0, SRCCOPY);
        // GDI may batch drawing calls; the copy must be finished before its memory is read
        // directly.
        GdiFlush();
        const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
        const auto* first = static_cast<const std::uint8_t*>(bits);
        // The pixels belong to the bitmap and go away with it, so whole padded rows are copied out
        // first.
        picture.bgr.assign(first, first + stride * static_cast<std::size_t>(picture.height));
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memoryDc, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    ReleaseDC(window_, windowDc);
    return picture;
}

COLORREF RemoteWindow::BoxColour(Control group, int index) const {
    HWND box = Box(group, index);
    RECT area;
    GetWindowRect(box, &area);
    POINT middle{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    // GetWindowRect gives screen coordinates, while the picture starts at the client area's
    // corner. Each call captures the window anew, so polling sees fresh paint.
    ScreenToClient(window_, &middle);
    return Capture().At(middle.x, middle.y);
}

COLORREF RemoteWindow::FaceColour(Control button) const {
    RECT area;
    GetWindowRect(Child(button), &area);
    // Inside the raised edge (2 pixels) and outside the focus rectangle (4 pixels in).
    POINT inside{area.left + 3, area.top + 3};
    ScreenToClient(window_, &inside);
    return Capture().At(inside.x, inside.y);
}

}  // namespace trelk::sample::win32::test
