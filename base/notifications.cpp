#include "base/notifications.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/console_log.h"
#include "base/library.h"

namespace trelk {

NotificationRing& Notifications() { return TheLibrary().notifications; }

void PostToRing(NotificationRing& ring, const char* text) {
    // Both paths post; the ring's place and the console's line order stay whole.
    std::lock_guard<std::mutex> lock(TheLibrary().notificationLock);
    ring.index += 1;
    if (ring.index >= NOTIFICATION_SLOTS) ring.index = 0;
    char* slot = ring.texts[ring.index];
    std::snprintf(slot, NOTIFICATION_CAPACITY, "%s", text);
    EchoToConsole(slot);
}

void PostNotification(const char* format, ...) {
    char text[NOTIFICATION_CAPACITY];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    PostToRing(Notifications(), text);
}

void ReadLastNotification(NotificationRing& ring, char* buffer, std::int32_t* length) {
    std::lock_guard<std::mutex> lock(TheLibrary().notificationLock);
    if (ring.index < 0) ring.index = NOTIFICATION_SLOTS - 1;
    char* slot = ring.texts[ring.index];
    const std::size_t n = std::strlen(slot);
    if (n > 0) {
        std::memcpy(buffer, slot, n);
        slot[0] = '\0';
        ring.index -= 1;
    }
    *length = static_cast<std::int32_t>(n);
}

}  // namespace trelk
