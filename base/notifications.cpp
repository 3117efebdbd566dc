#include "base/notifications.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/console_log.h"

namespace trelk {

namespace {
constexpr std::size_t RECENT_TEXTS = 16;

void PostFormatted(Notifier& notifier, const char* format, va_list arguments) {
    char text[NOTIFICATION_CAPACITY];
    std::vsnprintf(text, sizeof text, format, arguments);
    notifier.errors.NoteText(text);
    // The ring's place, this context's line order on the console and the order of
    // its notification events stay whole.
    const std::lock_guard<std::mutex> lock(notifier.lock);
    PostToRing(notifier.ring, text);
    if (notifier.console) notifier.console->Echo(notifier.consoleLabel, notifier.ring.texts[notifier.ring.index]);
    notifier.posted += 1;
    notifier.recent.emplace_back(text);
    if (notifier.recent.size() > RECENT_TEXTS) notifier.recent.pop_front();
    if (notifier.events != nullptr && notifier.events->Wants(TRELK_EVENT_NOTIFICATION)) {
        EventRecord event;
        event.kind = TRELK_EVENT_NOTIFICATION;
        event.text = text;
        notifier.events->Push(std::move(event));
    }
}
}  // namespace

std::uint64_t PostMark(Notifier& notifier) {
    const std::lock_guard<std::mutex> lock(notifier.lock);
    return notifier.posted;
}

std::string FirstPostedSince(Notifier& notifier, std::uint64_t mark) {
    const std::lock_guard<std::mutex> lock(notifier.lock);
    if (notifier.posted <= mark) return "";
    const std::uint64_t since = notifier.posted - mark;
    if (since > notifier.recent.size()) return notifier.recent.front();
    return notifier.recent[notifier.recent.size() - static_cast<std::size_t>(since)];
}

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

void OpenConsole(Notifier& notifier) {
    if (notifier.console) notifier.console->Open();
}

void ReadLastNotification(Notifier& notifier, char* buffer, std::int32_t* length) {
    const std::lock_guard<std::mutex> lock(notifier.lock);
    ReadLastNotification(notifier.ring, buffer, length);
}

}  // namespace trelk
