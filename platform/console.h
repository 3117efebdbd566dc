#pragma once
// The process console: where notifications are echoed, and where the user's
// control events come from (POSIX: Ctrl-C, Ctrl-\, hang-up, termination;
// Windows: Ctrl-C, Ctrl-Break, console closed, logoff, shutdown).
#include <cstddef>
#include <cstdint>

namespace trelk::platform {

// The console's output, or NO_CONSOLE. Opaque and as wide as a pointer.
enum class ConsoleHandle : std::uintptr_t {};
inline constexpr ConsoleHandle NO_CONSOLE{~std::uintptr_t{0}};

// The quit event in the form a caller of the library receives it: on POSIX the
// read end of a pipe, on Windows the value of an event handle (kernel handles
// keep their value in 32 bits). NO_QUIT_EVENT before the console is attached.
using QuitEvent = std::int32_t;
inline constexpr QuitEvent NO_QUIT_EVENT = -1;

// Makes standard output the console (on Windows a console is created for the
// process if it has none) and routes the control events to the library's
// handler, which keeps the process running and signals the quit event; on
// Windows it also posts a quit message to the thread that called this.
// Returns the console's output handle.
ConsoleHandle AttachConsole();

// Writes text to the console; does nothing once the console is released.
void WriteConsole(ConsoleHandle output, const char* text, std::size_t length);

// Gives the console up: later writes have no effect. The handlers stay installed.
void ReleaseConsole();

// The quit event, signalled by every control event; NO_QUIT_EVENT before AttachConsole.
QuitEvent ConsoleQuitEvent();

// Waits at most timeoutMicroseconds for the quit event to be signalled; true when it
// is. The event stays signalled: a request to quit stands until the caller acts on it.
bool WaitQuitEvent(QuitEvent event, long timeoutMicroseconds);

// True when the reader of standard output (1) or standard error (2) is known to
// have gone away (a pipe whose reader closed), found without writing. Where the
// system cannot tell without writing (Windows), false: the next write fails instead.
bool StandardStreamLost(int stream);

}  // namespace trelk::platform
