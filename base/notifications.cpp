/*
 * Formats each notification, stores it in a ring of ten texts and echoes it to the console if
 * there is one. Posts step the index forward and reads step it back, so the newest text comes out
 * first and an eleventh unread one overwrites the oldest.
 */
#include "base/notifications.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/console_log.h"

namespace trelk {

namespace {
void PostFormatted(Notifier& notifier, const char* format, va_list arguments) {
    char text[NOTIFICATION_CAPACITY];
    // Formatted into a local buffer before locking, so the lock covers only the store and the
    // echo.
    std::vsnprintf(text, sizeof text, format, arguments);
    // The ring's place and this context's line order on the console stay whole.
    const std::lock_guard<std::mutex> lock(notifier.lock);
    PostToRing(notifier.ring, text);
    if (notifier.console) notifier.console->Echo(notifier.consoleLabel, notifier.ring.texts[notifier.ring.index]);
}
}  // namespace

void PostToRing(NotificationRing& ring, const char* text) {
    ring.index += 1;
    if (ring.index >= NOTIFICATION_SLOTS) ring.index = 0;
    std::snprintf(ring.texts[ring.index], NOTIFICATION_CAPACITY, "%s", text);
}

void PostNotification(Notifier& notifier, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PostFormatted(notifier, format, arguments);
    va_end(arguments);
}

void ReadLastNotification(NotificationRing& ring, char* buffer, std::int32_t* length) {
    // Reading entry 0 leaves the index at -1: a read then wraps to entry 9, while a post steps to
    // 0.
    if (ring.index < 0) ring.index = NOTIFICATION_SLOTS - 1;
    char* slot = ring.texts[ring.index];
    const std::size_t n = std::strlen(slot);
    if (n > 0) {
        std::memcpy(buffer, slot, n);
        // Emptying the slot marks it read; an empty slot ends the reading and leaves the index
        // there.
        slot[0] = '\0';
        ring.index -= 1;
    }
    *length = static_cast<std::int32_t>(n);
}

void OpenConsole(Notifier& notifier) {
    if (notifier.console) notifier.console->Open();
}

void ReadLastNotification(Notifier& notifier, char* buffer, std::int32_t* length) {
    const std::lock_guard<std::mutex> lock(notifier.lock);
    ReadLastNotification(notifier.ring, buffer, length);
}

}  // namespace trelk
