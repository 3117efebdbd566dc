/*
 * Prefixes each line with the time of day and writes it to the one console the process shares.
 * Opening stores the handle, and the writers check it under the same lock, so lines from several
 * threads do not mix. Until a console is opened, the writes are dropped.
 */
#include "base/console_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/clock.h"

namespace trelk {

namespace {
struct ProcessConsole {
    ConsoleState state;
    std::mutex lock;
};

ProcessConsole& Console() {
    static ProcessConsole console;
    return console;
}

// The caller holds the console's lock.
void WriteLine(const ConsoleState& console, const char* format, va_list arguments) {
    if (console.consoleOutput == platform::NO_CONSOLE) return;
    char line[1024];
    char timeOfDay[16];
    platform::FormatTimeOfDay(timeOfDay, sizeof timeOfDay);
    int prefix = std::snprintf(line, sizeof line, "[%s] ", timeOfDay);
    // The prefix "[HH:MM:SS] " takes 11 of the 1024 bytes, which leaves 1013 for the text and its
    // terminator; a longer text is cut.
    std::vsnprintf(line + prefix, sizeof line - static_cast<std::size_t>(prefix), format, arguments);
    platform::WriteConsole(console.consoleOutput, line, std::strlen(line));
}

void WriteLineLocked(const char* format, ...) TRELK_PRINTF_FORMAT(1, 2);
void WriteLineLocked(const char* format, ...) {
    ProcessConsole& console = Console();
    const std::lock_guard<std::mutex> lock(console.lock);
    va_list arguments;
    va_start(arguments, format);
    WriteLine(console.state, format, arguments);
    va_end(arguments);
}
}  // namespace

void OpenConsole() {
    ProcessConsole& console = Console();
    const std::lock_guard<std::mutex> lock(console.lock);
    if (console.state.consoleOpened) return;
    console.state.consoleOutput = platform::AttachConsole();
    // Set whatever AttachConsole returned, and not cleared by the release, so the attach is tried
    // once per process.
    console.state.consoleOpened = true;
}

void ReleaseConsoleOutput() {
    ProcessConsole& console = Console();
    const std::lock_guard<std::mutex> lock(console.lock);
    if (console.state.consoleOpened) platform::ReleaseConsole();
}

void ConsoleLog(const char* format, ...) {
    ProcessConsole& console = Console();
    const std::lock_guard<std::mutex> lock(console.lock);
    va_list arguments;
    va_start(arguments, format);
    WriteLine(console.state, format, arguments);
    va_end(arguments);
}

void EchoToConsole(const std::string& label, const char* text) {
    if (label.empty()) {
        // The text goes in as an argument, so a percent sign in it is printed as it stands.
        WriteLineLocked("%s\n", text);
    } else {
        WriteLineLocked("%s %s\n", label.c_str(), text);
    }
}

}  // namespace trelk
