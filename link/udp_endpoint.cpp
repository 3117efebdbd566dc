/*
 * Opens, rebinds, releases and sends on the UDP sockets of an endpoint. BoundSocket makes the new
 * sockets; OpenEndpoint and ReopenIfClosed store the result with its port and, on failure, the
 * reason in openFailure. An endpoint that could not be bound stays allocated with its local
 * address, which is what lets ReopenIfClosed try again later. Datagrams leave through the
 * endpoint's socket member; spare and spent are only closed here.
 */
#include "link/udp_endpoint.h"

#include <utility>

namespace trelk {

platform::SocketHandle BoundSocket(const char* localAddress, std::string& failure) {
    std::uint32_t address = 0;
    if (!platform::ParseIPv4(localAddress, address)) {
        failure = "the local address is not an IPv4 address";
        return platform::CLOSED_SOCKET;
    }
    platform::SocketHandle socket = platform::CreateUdpSocket();
    // Port 0 asks the system to choose one. The chain stops at its first failing step, so the
    // error read below belongs to that step.
    if (socket != platform::CLOSED_SOCKET && platform::AllowBroadcast(socket) && platform::BindSocket(socket, address, 0)) {
        failure.clear();
        return socket;
    }
    // The error text is taken before CloseSocket, because closing may overwrite the system's last
    // error.
    failure = platform::SocketErrorText(platform::LastSocketError());
    platform::CloseSocket(socket);
    return platform::CLOSED_SOCKET;
}

std::uint16_t LocalPort(platform::SocketHandle socket) {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    return socket != platform::CLOSED_SOCKET && platform::LocalEndpoint(socket, address, port) ? port : 0;
}

bool OpenEndpoint(UdpEndpoint& endpoint, const char* localAddress) {
    platform::CloseSocket(endpoint.socket);
    platform::CloseSocket(endpoint.spare);
    platform::CloseSocket(endpoint.spent);
    // Marked closed so that a later ReleaseEndpoint does not close the same handles a second time.
    endpoint.spare = platform::CLOSED_SOCKET;
    endpoint.spent = platform::CLOSED_SOCKET;
    endpoint.socket = BoundSocket(localAddress, endpoint.openFailure);
    endpoint.port = LocalPort(endpoint.socket);
    endpoint.commandSent = false;
    endpoint.localAddress = localAddress ? localAddress : "";
    return endpoint.socket != platform::CLOSED_SOCKET;
}

void ReopenIfClosed(UdpEndpoint* endpoint) {
    if (endpoint == nullptr || endpoint->socket != platform::CLOSED_SOCKET || endpoint->localAddress.empty()) return;
    endpoint->socket = BoundSocket(endpoint->localAddress.c_str(), endpoint->openFailure);
    endpoint->port = LocalPort(endpoint->socket);
    // The new socket has a port of its own, from which no command has gone yet.
    endpoint->commandSent = false;
}

void ReleaseEndpoint(std::unique_ptr<UdpEndpoint>& endpoint) {
    if (!endpoint) return;
    platform::CloseSocket(endpoint->socket);
    platform::CloseSocket(endpoint->spare);
    platform::CloseSocket(endpoint->spent);
    endpoint->localAddress.clear();
    endpoint.reset();
}

bool ReplaceEndpoint(std::unique_ptr<UdpEndpoint>& endpoint, const char* localAddress) {
    // The ports earlier commands went from stay barred for the new socket's commands.
    std::vector<std::uint16_t> recentPorts = endpoint ? std::move(endpoint->recentPorts) : std::vector<std::uint16_t>{};
    // This destroys the old endpoint with everything in it, so the port list has to be moved out
    // first.
    ReleaseEndpoint(endpoint);
    endpoint = std::make_unique<UdpEndpoint>();
    endpoint->recentPorts = std::move(recentPorts);
    return OpenEndpoint(*endpoint, localAddress);
}

bool IsOpen(const UdpEndpoint* endpoint) {
    return endpoint != nullptr && endpoint->socket != platform::CLOSED_SOCKET;
}

bool SendDatagram(const UdpEndpoint* endpoint, std::uint32_t address, std::uint16_t port, const void* bytes,
                  std::size_t length) {
    if (!IsOpen(endpoint)) return false;
    // Success needs a count above 0: an empty datagram reports false even when the system takes
    // it.
    return platform::SendTo(endpoint->socket, address, port, bytes, length) > 0;
}

bool SendDatagram(const UdpEndpoint* endpoint, const char* address, std::uint16_t port, const void* bytes,
                  std::size_t length) {
    std::uint32_t destination = 0;
    if (!platform::ParseIPv4(address, destination)) return false;
    return SendDatagram(endpoint, destination, port, bytes, length);
}

}  // namespace trelk
