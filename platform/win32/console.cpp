#include "platform/console.h"

#include <windows.h>

#include <atomic>

#include "platform/win32/console_events.h"

// <windows.h> maps WriteConsole to WriteConsoleA or WriteConsoleW.
#undef WriteConsole

namespace trelk::platform {

namespace {
std::atomic<DWORD> consoleThreadId{0};
std::atomic<HANDLE> quitEvent{nullptr};
std::atomic<bool> createdConsole{false};
std::atomic<bool> released{false};

// Runs on a thread the system starts for the event. Returning TRUE keeps the
// system from ending the process: the program leaves its message loop on the
// quit message and ends in its own way.
BOOL WINAPI ConsoleControlHandler(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            ::PostThreadMessageW(consoleThreadId.load(), WM_QUIT, 0, 0);
            if (HANDLE event = quitEvent.load()) ::SetEvent(event);
            break;
        default:
            break;
    }
    return TRUE;
}

bool IsConsole(HANDLE output) {
    DWORD mode = 0;
    return ::GetConsoleMode(output, &mode) != 0;
}
}  // namespace

ConsoleHandle AttachConsole() {
    // Fails when the process has a console already; standard output is taken either way.
    createdConsole.store(::AllocConsole() != 0);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // Manual reset: once the user asked to quit, the event stays signalled.
    if (quitEvent.load() == nullptr) quitEvent.store(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The thread id is in place before the handler can run, and the thread has a
    // message queue for the quit message to land in.
    MSG none;
    ::PeekMessageW(&none, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    consoleThreadId.store(::GetCurrentThreadId());
    ::SetConsoleCtrlHandler(ConsoleControlHandler, TRUE);
    released.store(false);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return NO_CONSOLE;
    return static_cast<ConsoleHandle>(reinterpret_cast<std::uintptr_t>(output));
}

void WriteConsole(ConsoleHandle output, const char* text, std::size_t length) {
    if (output == NO_CONSOLE || released.load()) return;
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(output));
    if (length > 1023) length = 1023;  // console lines are at most 1023 characters
    if (IsConsole(handle)) {
        // Each byte becomes the wide character of the same value.
        wchar_t wide[1024];
        for (std::size_t i = 0; i < length; ++i) wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
        DWORD written = 0;
        ::WriteConsoleW(handle, wide, static_cast<DWORD>(length), &written, nullptr);
        return;
    }
    // Standard output led into a file or a pipe: the bytes go there as they are.
    DWORD written = 0;
    ::WriteFile(handle, text, static_cast<DWORD>(length), &written, nullptr);
}

void ReleaseConsole() {
    released.store(true);
    // Only a console this library created is given up; a console the program was
    // started in stays with the program.
    if (createdConsole.exchange(false)) ::FreeConsole();
}

QuitEvent ConsoleQuitEvent() {
    const HANDLE event = quitEvent.load();
    return event == nullptr ? NO_QUIT_EVENT : static_cast<QuitEvent>(reinterpret_cast<std::intptr_t>(event));
}

bool WaitQuitEvent(QuitEvent event, long timeoutMicroseconds) {
    if (event == NO_QUIT_EVENT) return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(event));
    const DWORD milliseconds = timeoutMicroseconds <= 0 ? 0 : static_cast<DWORD>((timeoutMicroseconds + 999) / 1000);
    return ::WaitForSingleObject(handle, milliseconds) == WAIT_OBJECT_0;
}

bool StandardStreamLost(int) {
    // An anonymous pipe's write end cannot be asked whether its reader is still
    // there; a write to a pipe whose reader left fails, and that is noticed.
    return false;
}

namespace win32 {

bool DeliverControlEvent(std::uint32_t event) { return ConsoleControlHandler(event) != FALSE; }

bool TakeQuitMessage(unsigned timeoutMilliseconds) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMilliseconds;
    MSG message;
    for (;;) {
        if (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_POSTMESSAGE);
    }
}

}  // namespace win32

}  // namespace trelk::platform
