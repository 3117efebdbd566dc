#include "link/command_ports.h"

#include <algorithm>
#include <vector>

#include "link/udp_endpoint.h"
#include "platform/random.h"

namespace trelk {

namespace {
// The command sockets' ports are drawn here, not left to the system, from the range
// both systems keep for the ports they hand out themselves (so no service's port is
// taken): the system may hand out again a port closed a moment ago, and asking it
// which port it gave costs a call per command (under wine a round trip to its server).
constexpr std::uint32_t FIRST_COMMAND_PORT = 49152;
constexpr std::uint32_t LAST_COMMAND_PORT = 60999;
// Draws for a port that is neither barred nor taken by another socket.
constexpr int BIND_ATTEMPTS = 16;

bool Barred(const UdpEndpoint& endpoint, std::uint16_t port) {
    return port == endpoint.port ||
           std::find(endpoint.recentPorts.begin(), endpoint.recentPorts.end(), port) != endpoint.recentPorts.end();
}

// A socket on a port no recent command went from, or CLOSED_SOCKET with the reason
// in the endpoint's openFailure.
platform::SocketHandle BindUnusedPort(UdpEndpoint& endpoint, std::uint16_t& port) {
    std::uint32_t address = 0;
    if (!platform::ParseIPv4(endpoint.localAddress.c_str(), address)) {
        endpoint.openFailure = "the local address is not an IPv4 address";
        return platform::CLOSED_SOCKET;
    }
    const platform::SocketHandle socket = platform::CreateUdpSocket(platform::SocketUse::OneRequest);
    if (socket == platform::CLOSED_SOCKET) {
        endpoint.openFailure = platform::SocketErrorText(platform::LastSocketError());
        return platform::CLOSED_SOCKET;
    }
    endpoint.openFailure = "no free port that no recent command went from";
    for (int attempt = 0; attempt < BIND_ATTEMPTS; ++attempt) {
        const auto candidate = static_cast<std::uint16_t>(
            FIRST_COMMAND_PORT + platform::RandomNonZero() % (LAST_COMMAND_PORT - FIRST_COMMAND_PORT + 1));
        if (Barred(endpoint, candidate)) continue;
        // A port another socket holds fails the bind and leaves the socket free to try another.
        if (platform::BindSocket(socket, address, candidate)) {
            endpoint.openFailure.clear();
            port = candidate;
            return socket;
        }
        endpoint.openFailure = platform::SocketErrorText(platform::LastSocketError());
    }
    platform::CloseSocket(socket);
    return platform::CLOSED_SOCKET;
}
}  // namespace

bool TakeUnusedSocket(UdpEndpoint& endpoint) {
    if (endpoint.socket != platform::CLOSED_SOCKET && !endpoint.commandSent) return true;
    if (endpoint.localAddress.empty()) return false;
    platform::SocketHandle next = endpoint.spare;
    std::uint16_t nextPort = endpoint.sparePort;
    endpoint.spare = platform::CLOSED_SOCKET;
    if (next == platform::CLOSED_SOCKET) next = BindUnusedPort(endpoint, nextPort);
    if (next == platform::CLOSED_SOCKET) return false;
    platform::CloseSocket(endpoint.spent);
    endpoint.spent = endpoint.socket;
    endpoint.socket = next;
    endpoint.port = nextPort;
    endpoint.commandSent = false;
    return true;
}

void MarkCommandSent(UdpEndpoint& endpoint) {
    if (endpoint.socket == platform::CLOSED_SOCKET) return;
    endpoint.commandSent = true;
    std::vector<std::uint16_t>& ports = endpoint.recentPorts;
    // Trimmed a quarter at a time, so that a command moves the list only now and then.
    if (ports.size() >= RECENT_COMMAND_PORTS) ports.erase(ports.begin(), ports.begin() + RECENT_COMMAND_PORTS / 4);
    ports.push_back(endpoint.port);
}

void PrepareSpare(UdpEndpoint& endpoint) {
    platform::CloseSocket(endpoint.spent);
    endpoint.spent = platform::CLOSED_SOCKET;
    if (endpoint.spare != platform::CLOSED_SOCKET || endpoint.localAddress.empty()) return;
    endpoint.spare = BindUnusedPort(endpoint, endpoint.sparePort);
}

}  // namespace trelk
