#include "base/library.h"

#include <cstdarg>
#include <cstdio>

namespace trelk {

Library::Library(std::string label) : notifier(std::move(label)) {
    state.link.claims = &ProcessControllerClaims();
    notifier.events = &events;
}

ControllerClaims& ProcessControllerClaims() {
    static ControllerClaims claims;
    return claims;
}

Library& TheLibrary() {
    static Library library;
    return library;
}

ControllerState& State() { return TheLibrary().state; }

NotificationRing& Notifications() { return TheLibrary().notifier.ring; }

void PostNotification(const char* format, ...) {
    char text[NOTIFICATION_CAPACITY];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    PostNotification(TheLibrary().notifier, "%s", text);
}

}  // namespace trelk
