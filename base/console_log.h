#pragma once
// The console echo of the library, one per process whatever the number of
// contexts: "[HH:MM:SS] ", a context's label if it has one, and the text. Each
// context's notifier is handed the process's console when the context is made
// (base/library.h), as its link is handed the process's claims of controllers.
// Opening, giving up and writing hold the console's own lock, taken after any
// notifier's (base/path_locks.h gives the order).
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/console.h"

namespace trelk {

class ProcessConsole {
public:
    ProcessConsole() = default;
    ProcessConsole(const ProcessConsole&) = delete;
    ProcessConsole& operator=(const ProcessConsole&) = delete;

    // Opens the console once per library load; later calls do nothing.
    void Open();

    // Gives the console up; echoes have no effect afterwards and it is not opened again.
    void Release();

    // The echo of one notification text, with its line end, opened by label ("" for
    // the default context, whose lines carry none); nothing before Open.
    void Echo(const std::string& label, const char* text);

private:
    std::mutex lock_;
    bool opened_ = false;
    platform::ConsoleHandle output_ = platform::NO_CONSOLE;
};

// The console's quit event into *event (NO_QUIT_EVENT before the console is opened).
inline void WriteConsoleQuitEvent(std::int32_t* event) { *event = platform::ConsoleQuitEvent(); }

}  // namespace trelk
