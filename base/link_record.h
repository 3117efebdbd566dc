#pragma once
// The controller link's own record: endpoints, datagram buffers, the controller's
// address and the session. Only link/ changes it, but for digitalOutputMask,
// which the output commands set and every status request carries.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/udp_socket.h"

namespace trelk {

// Longest datagram the controller sends; longer ones are never valid replies.
inline constexpr std::size_t MAX_REPLY_LENGTH = 1200;

// One UDP socket bound to one local IPv4 address (link/udp_endpoint.h opens it).
struct UdpEndpoint {
    platform::SocketHandle socket = platform::CLOSED_SOCKET;
    std::string localAddress;  // dotted decimal, as last opened
};

struct LinkRecord {
    std::uint8_t requestBuffer[MAX_REPLY_LENGTH]{};
    std::uint8_t receiveBuffer[MAX_REPLY_LENGTH]{};
    std::unique_ptr<UdpEndpoint> commandEndpoint;
    std::unique_ptr<UdpEndpoint> cyclicEndpoint;
    bool online = false;
    // The controller's address as text for the texts, and as the binary value
    // (network byte order) every send and every reply check uses; set together.
    std::string controllerAddress = "0.0.0.0";
    std::uint32_t controllerNetworkAddress = 0;
    std::string adapterAddress = "0.0.0.0";
    std::uint16_t firmwareVersion = 0;
    std::uint32_t serialNumber = 0;
    std::uint16_t cyclePeriod = 0;
    std::uint16_t linkTimeout = 0;
    std::uint32_t sessionId = 0;
    std::uint32_t digitalOutputMask = 0;
    std::uint32_t lastReplyTime = 0;  // millisecond clock at the last accepted status reply
};

}  // namespace trelk
