/*
 * Copies each notification out of the library through a local buffer, and drains them by repeating
 * that read until an empty text comes back.
 */
#include "tests/support/notification_reader.h"

#include <algorithm>

#include "TRELKMotionControlAPI.h"

namespace trelk::test {

std::string LastNotification() {
    char buffer[1024];
    int32_t length = 0;
    zelAPIGetLastNotification(buffer, &length);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::vector<std::string> DrainNotifications() {
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i) {
        std::string text = LastNotification();
        if (text.empty()) break;
        texts.push_back(text);
    }
    // The reads give the newest first, so the list is turned round.
    std::reverse(texts.begin(), texts.end());
    return texts;
}

}  // namespace trelk::test
