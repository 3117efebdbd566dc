#pragma once
// Conveniences for tests and benchmarks that look into the default context or run
// an operation outside any context: the library itself never calls them, and
// ships none of them.
#include <cstddef>
#include <cstdint>

#include "base/controller_state.h"
#include "base/notifications.h"
#include "link/acknowledgement.h"
#include "link/disarm_report.h"
#include "link/discovery.h"
#include "platform/printf_format.h"

namespace trelk {

// The default context's state and ring, and a post to it.
ControllerState& State();
NotificationRing& Notifications();
void PostNotification(const char* format, ...) TRELK_PRINTF_FORMAT(1, 2);

// The operations outside any command path (a hand-off that holds nothing), posting
// to the default context.
AwaitResult AwaitAcknowledgement(const UdpEndpoint* endpoint, std::uint8_t* receiveBuffer, std::uint32_t code,
                                 int tries, std::uint32_t& errorCode, std::uint32_t expectedSender);
void ReportDisarm(StatusRecord& status, const StatusImage& previous, const StatusImage& next);
DeviceInfoVerdict JudgeDeviceInfo(LinkRecord& link, const platform::AdapterAddress& adapter, std::uint32_t filter,
                                  std::uint8_t (&reply)[DEVICE_INFO_LENGTH], std::size_t length,
                                  std::uint32_t source);

}  // namespace trelk
