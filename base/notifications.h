#pragma once
// Notifications: the words behind every result code, kept for the caller to read
// back and echoed to the console. Each context has its own ring; the console is
// the process's one.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/printf_format.h"

namespace trelk {

inline constexpr int NOTIFICATION_SLOTS = 10;
inline constexpr int NOTIFICATION_CAPACITY = 1024;  // 1023 characters and a terminator

struct NotificationRing {
    char texts[NOTIFICATION_SLOTS][NOTIFICATION_CAPACITY]{};
    std::int32_t index = 0;  // newest unread entry; the first post goes into entry 1
};

class ProcessConsole;

// Where the notifications of one context go: its ring under a lock of its own
// (both paths post), and the console it was handed (the process's one, by the
// context; none for a notifier made on its own), where a context other than the
// default opens each line with its label.
struct Notifier {
    explicit Notifier(std::string label = {}, ProcessConsole* echo = nullptr)
        : consoleLabel(std::move(label)), console(echo) {}
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    NotificationRing ring;
    std::mutex lock;           // held only inside a post or a read
    std::string consoleLabel;  // empty for the default context, whose lines stay as they were
    ProcessConsole* console;   // null: echoed nowhere
};

// Formats printf-style (texts longer than 1023 characters are cut), keeps the
// text in the notifier's ring and echoes it to the console as data.
void PostNotification(Notifier& notifier, const char* format, ...) TRELK_PRINTF_FORMAT(2, 3);

// Opens the console the notifier echoes to (once per library load; nothing when it has none).
void OpenConsole(Notifier& notifier);

// Hands out the newest unread text of the notifier without a terminator; *length 0 when none.
void ReadLastNotification(Notifier& notifier, char* buffer, std::int32_t* length);

// The ring alone, for a caller that holds its lock: keeps the text (cut at 1023
// characters) in the next entry; echoes nothing.
void PostToRing(NotificationRing& ring, const char* text);
void ReadLastNotification(NotificationRing& ring, char* buffer, std::int32_t* length);

}  // namespace trelk
