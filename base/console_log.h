#pragma once
// The console echo of the library: "[HH:MM:SS] " and the text. Opening, giving
// up and writing hold the library's notification lock, as both paths post.
#include "platform/console.h"
#include "platform/printf_format.h"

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
void ConsoleLog(const char* format, ...) TRELK_PRINTF_FORMAT(1, 2);

// The echo of one notification text, with its line end; the caller holds the
// library's notification lock.
void EchoToConsole(const char* text);

}  // namespace trelk
