#pragma once
// The console echo of the library: "[HH:MM:SS] " and the text.
#include "platform/console.h"

namespace trelk {

struct ConsoleState {
    bool consoleOpened = false;
    platform::ConsoleHandle consoleOutput = platform::NO_CONSOLE;
};

// Opens the console once per library load; later calls do nothing.
void OpenConsole();

// Gives the console up; writes have no effect afterwards and it is not opened again.
void ReleaseConsoleOutput();

// Writes one line to the console, if one was opened; stores nothing.
void ConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace trelk
