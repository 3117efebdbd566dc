#include "link/session.h"

#include <cstring>

#include "base/notifications.h"
#include "base/product.h"
#include "base/wire.h"
#include "link/link_statistics.h"
#include "link/reply_check.h"
#include "link/udp_endpoint.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace trelk {

namespace {
// A session request with its packet header; everything else zero.
SessionRequest EmptySessionRequest() {
    SessionRequest request{};
    request.magic = PACKET_MAGIC;
    request.code = CODE_SESSION;
    return request;
}

// Encoded in a cleared buffer of its own, sent from the cyclic endpoint.
void SendSessionRequest(const LinkRecord& link, const SessionRequest& request) {
    std::uint8_t datagram[SESSION_REQUEST_LENGTH] = {};
    Encode(request, datagram);
    SendDatagram(link.cyclicEndpoint.get(), link.controllerNetworkAddress, COMMAND_PORT, datagram, sizeof datagram);
}
}  // namespace

bool OpenSession(LinkRecord& link, std::uint8_t (&reply)[DEVICE_INFO_LENGTH], std::int32_t cyclePeriod,
                 std::int32_t linkTimeout, std::uint32_t now, Notifier& notifier,
                 ExchangeHandOff& handOff) {
    if (!ReplaceEndpoint(link.cyclicEndpoint, link.adapterAddress.c_str())) {
        PostNotification(notifier,
                         "ERROR: Connection Failed. %s with IP: %s answered, but no socket for its status exchange "
                         "could be bound on adapter %s: %s",
                         PRODUCT_NAME, link.controllerAddress.c_str(), link.adapterAddress.c_str(),
                         link.cyclicEndpoint->openFailure.c_str());
        ReleaseEndpoint(link.cyclicEndpoint);
        ReleaseEndpoint(link.commandEndpoint);
        if (link.claims != nullptr) link.claims->Release(&link);
        return false;
    }
    link.online = true;
    link.awaitingConfiguration = true;
    link.openingSerialNumber = wire::LoadU32(reply, INFO_SERIAL);
    link.openingCyclePeriod = static_cast<std::uint16_t>(cyclePeriod);
    link.linkTimeout = static_cast<std::uint16_t>(linkTimeout);
    link.lastReplyTime = now;
    StartConnectionStatistics(link.statistics);
    const std::uint16_t firmware = wire::LoadU16(reply, INFO_FIRMWARE);
    PostNotification(notifier,
                     "%s: ZEL Motion Control API Version: %s, Board: %04X, FW %X.%02X, Serial %X, FPGA: %04X, IP: %s "
                     "Adapter: %s\n",
                     PRODUCT_NAME, API_VERSION, static_cast<unsigned>(wire::LoadU16(reply, INFO_BOARD)),
                     static_cast<unsigned>(firmware >> 8), static_cast<unsigned>(firmware & 0xFF),
                     wire::LoadU32(reply, INFO_SERIAL), static_cast<unsigned>(wire::LoadU16(reply, INFO_FPGA)),
                     link.controllerAddress.c_str(), link.adapterAddress.c_str());
    // Drawn from the system's random source so that no two host programs open the same session.
    link.sessionId = platform::RandomNonZero();

    SessionRequest open = EmptySessionRequest();
    open.sessionId = link.sessionId;
    open.cyclePeriod = static_cast<std::uint32_t>(cyclePeriod);
    // The reply's bytes from the serial number on, the serial as the filter masked it.
    static_assert(sizeof open.deviceInfoTail == DEVICE_INFO_LENGTH - INFO_SERIAL);
    std::memcpy(open.deviceInfoTail, reply + INFO_SERIAL, sizeof open.deviceInfoTail);
    SendSessionRequest(link, open);
    const ExchangeHandOff::Scope exchangeRuns = handOff.LetExchangeRun();
    platform::SleepMilliseconds(link.waits.sessionOpenPauseMilliseconds);
    return true;
}

void CompleteSession(LinkRecord& link, std::uint32_t now) {
    link.serialNumber = link.openingSerialNumber;
    link.cyclePeriod = link.openingCyclePeriod;
    link.lastReplyTime = now;
    link.awaitingConfiguration = false;
}

void LeaveSessionUnconfigured(LinkRecord& link, std::uint32_t now) { link.lastReplyTime = now; }

void DisconnectController(LinkRecord& link, StatusRecord& status, Notifier& notifier, SessionClose close) {
    if (link.cyclicEndpoint && close == SessionClose::SEND) {
        SendSessionRequest(link, EmptySessionRequest());  // the close: no session, nothing after the header
    }
    ReleaseEndpoint(link.cyclicEndpoint);
    if (link.commandEndpoint) link.recentCommandPorts = link.commandEndpoint->recentPorts;
    if (link.commandWaiting && link.commandEndpoint) {
        // A command waits on it with the exchange lock let go: closing the socket
        // under it could hand its number to another socket before the wait looks
        // again. The command sees the mark and gives up; its call releases the endpoint.
        ReleaseEndpoint(link.retiredCommandEndpoint);
        link.commandEndpoint->retired = true;
        link.retiredCommandEndpoint = std::move(link.commandEndpoint);
    } else {
        ReleaseEndpoint(link.commandEndpoint);
    }
    if (link.claims != nullptr) link.claims->Release(&link);
    link.online = false;
    link.awaitingConfiguration = false;
    link.digitalOutputMask = 0;
    link.controllerAddress.clear();
    link.controllerNetworkAddress = 0;
    link.adapterAddress.clear();
    status.image = StatusImage{};
    PostNotification(notifier, "%s is offline", PRODUCT_NAME);
}

}  // namespace trelk
