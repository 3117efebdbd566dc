/*
 * Supplies shorter forms of the library's operations that take their notifier from TheLibrary().
 * Each overload forwards to the fuller one, passing the notifier whose ring Notifications() hands
 * out, so a test can run an operation and then look at that ring.
 */
#include "tests/support/default_context.h"

#include <cstdarg>
#include <cstdio>

#include "base/library.h"
#include "base/path_locks.h"

namespace trelk {

ControllerState& State() { return TheLibrary().state; }

NotificationRing& Notifications() { return TheLibrary().notifier.ring; }

void PostNotification(const char* format, ...) {
    char text[NOTIFICATION_CAPACITY];
    va_list arguments;
    va_start(arguments, format);
    // Text longer than NOTIFICATION_CAPACITY - 1 characters is cut there and still ends in a null.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The text is already formatted; passed as the format itself, a percent sign left in it would
    // be read as a conversion.
    PostNotification(TheLibrary().notifier, "%s", text);
}

AwaitResult AwaitAcknowledgement(const UdpEndpoint* endpoint, std::uint8_t* receiveBuffer, std::uint32_t code,
                                 int tries, std::uint32_t& errorCode, std::uint32_t expectedSender) {
    ExchangeHandOff nothingHeld;
    return AwaitAcknowledgement(endpoint, receiveBuffer, code, tries, errorCode, expectedSender, TheLibrary().notifier,
                                nothingHeld);
}

void ReportDisarm(StatusRecord& status, const StatusImage& previous, const StatusImage& next) {
    ReportDisarm(status, previous, next, TheLibrary().notifier);
}

DeviceInfoVerdict JudgeDeviceInfo(LinkRecord& link, const platform::AdapterAddress& adapter, std::uint32_t filter,
                                  std::uint8_t (&reply)[DEVICE_INFO_LENGTH], std::size_t length,
                                  std::uint32_t source) {
    return JudgeDeviceInfo(link, adapter, filter, reply, length, source, TheLibrary().notifier);
}

}  // namespace trelk
