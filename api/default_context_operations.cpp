// The operations a caller outside any context may run on their own (a test does),
// posting to the default context: the one place below the export shims where the
// global is named, and only for these conveniences.
#include "base/library.h"
#include "link/acknowledgement.h"
#include "link/disarm_report.h"
#include "link/discovery.h"

namespace trelk {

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
