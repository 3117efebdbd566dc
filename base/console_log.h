#pragma once
// The console echo of the library, one per process whatever the number of
// contexts: "[HH:MM:SS] ", a context's label if it has one, and the text.
// Opening, giving up and writing hold the console's own lock, taken after any
// notifier's (base/path_locks.h gives the order).
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/printf_format.h"

namespace trelk {

struct ConsoleState {
    bool consoleOpened = false;
    platform::ConsoleHandle consoleOutput = platform::NO_CONSOLE;
};

// Opens the console once per library load; later calls do nothing.
void OpenConsole();

// The console's quit event into *event (NO_QUIT_EVENT before the console is opened).
inline void WriteConsoleQuitEvent(std::int32_t* event) { *event = platform::ConsoleQuitEvent(); }

// Gives the console up; writes have no effect afterwards and it is not opened again.
void ReleaseConsoleOutput();

// Writes one line to the console, if one was opened; stores nothing.
void ConsoleLog(const char* format, ...) TRELK_PRINTF_FORMAT(1, 2);

// The echo of one notification text, with its line end, opened by label ("" for
// the default context, whose lines carry none).
void EchoToConsole(const std::string& label, const char* text);

}  // namespace trelk
