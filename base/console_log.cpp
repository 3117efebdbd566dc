#include "base/console_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/library.h"
#include "platform/clock.h"

namespace trelk {

namespace {
ConsoleState& Console() { return TheLibrary().console; }

void WriteLine(const char* format, va_list arguments) {
    const ConsoleState& console = Console();
    if (console.consoleOutput == platform::NO_CONSOLE) return;
    char line[1024];
    char timeOfDay[16];
    platform::FormatTimeOfDay(timeOfDay, sizeof timeOfDay);
    int prefix = std::snprintf(line, sizeof line, "[%s] ", timeOfDay);
    std::vsnprintf(line + prefix, sizeof line - static_cast<std::size_t>(prefix), format, arguments);
    platform::WriteConsole(console.consoleOutput, line, std::strlen(line));
}

void WriteLineLocked(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteLineLocked(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteLine(format, arguments);
    va_end(arguments);
}
}  // namespace

void OpenConsole() {
    std::lock_guard<std::mutex> lock(TheLibrary().notificationLock);
    ConsoleState& console = Console();
    if (console.consoleOpened) return;
    console.consoleOutput = platform::AttachConsole();
    console.consoleOpened = true;
}

void ReleaseConsoleOutput() {
    std::lock_guard<std::mutex> lock(TheLibrary().notificationLock);
    if (Console().consoleOpened) platform::ReleaseConsole();
}

void ConsoleLog(const char* format, ...) {
    std::lock_guard<std::mutex> lock(TheLibrary().notificationLock);
    va_list arguments;
    va_start(arguments, format);
    WriteLine(format, arguments);
    va_end(arguments);
}

void EchoToConsole(const char* text) { WriteLineLocked("%s\n", text); }

}  // namespace trelk
