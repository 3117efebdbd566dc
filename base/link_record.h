#pragma once
// The controller link's own record: endpoints, the controller's address and the
// session (every datagram is built in a buffer of its own). Only link/ changes it,
// but for digitalOutputMask, which the output commands set and every status
// request carries. Both paths work on it under the exchange lock (base/path_locks.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/controller_claims.h"
#include "base/link_counters.h"
#include "base/link_waits.h"
#include "platform/udp_socket.h"

namespace trelk {

// Longest datagram the controller sends; longer ones are never valid replies.
inline constexpr std::size_t MAX_REPLY_LENGTH = 1200;

// One UDP socket bound to one local IPv4 address (link/udp_endpoint.h opens it).
struct UdpEndpoint {
    platform::SocketHandle socket = platform::CLOSED_SOCKET;
    std::string localAddress;  // dotted decimal, as last opened
    // The link was dropped while a command waited on this endpoint: the command
    // gives up its wait, and the command path releases the endpoint when its call ends.
    bool retired = false;
    // Why the last open found no socket to bind, in the system's words ("Too many
    // open files"); empty after an open that bound one.
    std::string openFailure;
    // Each acknowledged command goes out from a port no earlier command of the
    // endpoint went from (link/udp_endpoint.h, TakeUnusedSocket).
    std::uint16_t port = 0;        // the socket's local port
    bool commandSent = false;      // an acknowledged command went out from the socket
    platform::SocketHandle spare = platform::CLOSED_SOCKET;  // bound during a wait, for the next command
    std::uint16_t sparePort = 0;
    platform::SocketHandle spent = platform::CLOSED_SOCKET;  // the last command's, closed during the next wait
    // Ports acknowledged commands went from, oldest first: no later command's socket
    // may have one of them, however late an answer to it comes.
    std::vector<std::uint16_t> recentPorts;
};

struct LinkRecord {
    std::unique_ptr<UdpEndpoint> commandEndpoint;
    std::unique_ptr<UdpEndpoint> cyclicEndpoint;
    // A command endpoint the data exchange let go of while a command still waited
    // on it; released by the command path at the end of that command's call.
    std::unique_ptr<UdpEndpoint> retiredCommandEndpoint;
    // The command path waits for the controller with the exchange lock let go.
    bool commandWaiting = false;
    // Online with a session whose configuration download has not succeeded yet (under
    // way, or every attempt failed). The serial number and cycle period of the connect
    // that opened it wait here until a download succeeds.
    bool awaitingConfiguration = false;
    std::uint32_t openingSerialNumber = 0;
    std::uint16_t openingCyclePeriod = 0;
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
    // Counted by the commands too, which take the link as const: observation, not link state.
    mutable LinkStatistics statistics;
    // How long this link waits for its controller (defaults: what ships).
    LinkWaits waits;
    // The ports the command endpoint's last commands went from, kept when the
    // endpoint goes (a disconnection, a reset): the next connection's commands avoid
    // them too, so a late answer to this one's cannot reach them.
    std::vector<std::uint16_t> recentCommandPorts;
    // The process's record of which context holds which controller; none for a link
    // made on its own (a test's), which then claims nothing. Kept across a reset.
    ControllerClaims* claims = nullptr;
};

}  // namespace trelk
