/*
 * Keeps one console handle behind a mutex: Open attaches it, and Echo stamps a text with the time
 * of day and writes it there.
 */
#include "base/console_log.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"

namespace trelk {

void ProcessConsole::Open() {
    const std::lock_guard<std::mutex> lock(lock_);
    if (opened_) return;
    output_ = platform::AttachConsole();
    // Set whatever AttachConsole returned, so a second Open does not try again.
    opened_ = true;
}

void ProcessConsole::Release() {
    const std::lock_guard<std::mutex> lock(lock_);
    if (opened_) platform::ReleaseConsole();
}

void ProcessConsole::Echo(const std::string& label, const char* text) {
    const std::lock_guard<std::mutex> lock(lock_);
    if (output_ == platform::NO_CONSOLE) return;
    char line[1024];
    char timeOfDay[16];
    platform::FormatTimeOfDay(timeOfDay, sizeof timeOfDay);
    // A format of its own, as an empty label would leave two spaces before the text.
    if (label.empty()) {
        std::snprintf(line, sizeof line, "[%s] %s\n", timeOfDay, text);
    } else {
        std::snprintf(line, sizeof line, "[%s] %s %s\n", timeOfDay, label.c_str(), text);
    }
    platform::WriteConsole(output_, line, std::strlen(line));
}

}  // namespace trelk
