#include "link/command_ports.h"

#include <algorithm>
#include <vector>

#include "link/udp_endpoint.h"

namespace trelk {

namespace {
// Sockets bound in one go until the system hands out a port that is not barred.
constexpr int BIND_ATTEMPTS = 8;

bool Barred(const UdpEndpoint& endpoint, std::uint16_t port) {
    return port == 0 || port == endpoint.port ||
           std::find(endpoint.recentPorts.begin(), endpoint.recentPorts.end(), port) != endpoint.recentPorts.end();
}

// A socket on a port no recent command went from, or CLOSED_SOCKET. The refused
// ones stay bound until the search ends, so the system does not offer them again.
platform::SocketHandle BindUnusedPort(UdpEndpoint& endpoint, std::uint16_t& port) {
    std::vector<platform::SocketHandle> refused;
    platform::SocketHandle found = platform::CLOSED_SOCKET;
    for (int attempt = 0; attempt < BIND_ATTEMPTS && found == platform::CLOSED_SOCKET; ++attempt) {
        const platform::SocketHandle socket = BoundSocket(endpoint.localAddress.c_str(), endpoint.openFailure);
        if (socket == platform::CLOSED_SOCKET) break;
        const std::uint16_t bound = LocalPort(socket);
        if (Barred(endpoint, bound)) {
            refused.push_back(socket);
        } else {
            found = socket;
            port = bound;
        }
    }
    for (const platform::SocketHandle socket : refused) platform::CloseSocket(socket);
    if (found == platform::CLOSED_SOCKET && endpoint.openFailure.empty())
        endpoint.openFailure = "the system offered only ports recent commands went from";
    return found;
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
