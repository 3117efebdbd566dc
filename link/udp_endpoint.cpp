#include "link/udp_endpoint.h"

namespace trelk {

namespace {
// A socket bound to localAddress with a system-chosen port, or the closed marker
// with the system's reason in failure.
platform::SocketHandle BoundSocket(const char* localAddress, std::string& failure) {
    std::uint32_t address = 0;
    if (!platform::ParseIPv4(localAddress, address)) {
        failure = "the local address is not an IPv4 address";
        return platform::CLOSED_SOCKET;
    }
    platform::SocketHandle socket = platform::CreateUdpSocket();
    if (socket != platform::CLOSED_SOCKET && platform::AllowBroadcast(socket) && platform::BindSocket(socket, address, 0)) {
        failure.clear();
        return socket;
    }
    failure = platform::SocketErrorText(platform::LastSocketError());
    platform::CloseSocket(socket);
    return platform::CLOSED_SOCKET;
}
}  // namespace

bool OpenEndpoint(UdpEndpoint& endpoint, const char* localAddress) {
    if (endpoint.socket != platform::CLOSED_SOCKET) {
        platform::CloseSocket(endpoint.socket);
        endpoint.socket = platform::CLOSED_SOCKET;
    }
    endpoint.socket = BoundSocket(localAddress, endpoint.openFailure);
    endpoint.localAddress = localAddress ? localAddress : "";
    return endpoint.socket != platform::CLOSED_SOCKET;
}

void RenewEndpoint(UdpEndpoint& endpoint) {
    if (endpoint.socket == platform::CLOSED_SOCKET) return;
    const platform::SocketHandle fresh = BoundSocket(endpoint.localAddress.c_str(), endpoint.openFailure);
    platform::CloseSocket(endpoint.socket);
    endpoint.socket = fresh;
}

void ReopenIfClosed(UdpEndpoint* endpoint) {
    if (endpoint == nullptr || endpoint->socket != platform::CLOSED_SOCKET || endpoint->localAddress.empty()) return;
    endpoint->socket = BoundSocket(endpoint->localAddress.c_str(), endpoint->openFailure);
}

void ReleaseEndpoint(std::unique_ptr<UdpEndpoint>& endpoint) {
    if (!endpoint) return;
    platform::CloseSocket(endpoint->socket);
    endpoint->localAddress.clear();
    endpoint.reset();
}

bool ReplaceEndpoint(std::unique_ptr<UdpEndpoint>& endpoint, const char* localAddress) {
    ReleaseEndpoint(endpoint);
    endpoint = std::make_unique<UdpEndpoint>();
    return OpenEndpoint(*endpoint, localAddress);
}

bool IsOpen(const UdpEndpoint* endpoint) {
    return endpoint != nullptr && endpoint->socket != platform::CLOSED_SOCKET;
}

bool SendDatagram(const UdpEndpoint* endpoint, std::uint32_t address, std::uint16_t port, const void* bytes,
                  std::size_t length) {
    if (!IsOpen(endpoint)) return false;
    return platform::SendTo(endpoint->socket, address, port, bytes, length) > 0;
}

bool SendDatagram(const UdpEndpoint* endpoint, const char* address, std::uint16_t port, const void* bytes,
                  std::size_t length) {
    std::uint32_t destination = 0;
    if (!platform::ParseIPv4(address, destination)) return false;
    return SendDatagram(endpoint, destination, port, bytes, length);
}

}  // namespace trelk
