#pragma once
// Notifications: the words behind every result code, kept for the caller to read
// back and echoed to the console.
#include <cstdint>

#include "platform/printf_format.h"

namespace trelk {

inline constexpr int NOTIFICATION_SLOTS = 10;
inline constexpr int NOTIFICATION_CAPACITY = 1024;  // 1023 characters and a terminator

struct NotificationRing {
    char texts[NOTIFICATION_SLOTS][NOTIFICATION_CAPACITY]{};
    std::int32_t index = 0;  // newest unread entry; the first post goes into entry 1
};

NotificationRing& Notifications();

// Formats printf-style (texts longer than 1023 characters are cut), keeps the
// text in the ring and echoes it to the console as data.
void PostNotification(const char* format, ...) TRELK_PRINTF_FORMAT(1, 2);

void PostToRing(NotificationRing& ring, const char* text);

// Hands out the newest unread text without a terminator; *length 0 when none.
void ReadLastNotification(NotificationRing& ring, char* buffer, std::int32_t* length);

}  // namespace trelk
