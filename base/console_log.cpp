#include "base/console_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/library.h"
#include "platform/clock.h"

namespace trelk {

namespace {
ConsoleState& Console() { return TheLibrary().console; }
}  // namespace

void OpenConsole() {
    ConsoleState& console = Console();
    if (console.consoleOpened) return;
    console.consoleOutput = platform::AttachConsole();
    console.consoleOpened = true;
}

void ReleaseConsoleOutput() {
    if (Console().consoleOpened) platform::ReleaseConsole();
}

void ConsoleLog(const char* format, ...) {
    const ConsoleState& console = Console();
    if (console.consoleOutput == platform::NO_CONSOLE) return;
    char line[1024];
    char timeOfDay[16];
    platform::FormatTimeOfDay(timeOfDay, sizeof timeOfDay);
    int prefix = std::snprintf(line, sizeof line, "[%s] ", timeOfDay);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + prefix, sizeof line - static_cast<std::size_t>(prefix), format, arguments);
    va_end(arguments);
    platform::WriteConsole(console.consoleOutput, line, std::strlen(line));
}

}  // namespace trelk
