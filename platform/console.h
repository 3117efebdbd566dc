#pragma once
// The process console: where notifications are echoed, and where the user's
// control events (Ctrl-C, Ctrl-\, hang-up, termination) come from.
#include <cstddef>

namespace trelk::platform {

using ConsoleHandle = int;
inline constexpr ConsoleHandle NO_CONSOLE = -1;

// Makes standard output the console and routes the control events to the
// library's handler, which keeps the process running and signals the quit event.
// Returns the console's output handle.
ConsoleHandle AttachConsole();

// Writes text to the console; does nothing once the console is released.
void WriteConsole(ConsoleHandle output, const char* text, std::size_t length);

// Gives the console up: later writes have no effect. The handlers stay installed.
void ReleaseConsole();

// Readable end of the quit event (one byte per control event), or -1 before AttachConsole.
int ConsoleQuitEvent();

}  // namespace trelk::platform
