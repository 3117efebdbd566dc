#include "sim/endpoints.h"

#include <cstring>

#include "sim/protocol.h"

namespace trelk::sim {

std::uint32_t DiscoveryAddressFor(std::uint32_t networkOrderAddress) {
    unsigned char octets[4];
    std::memcpy(octets, &networkOrderAddress, 4);
    // The address is in network order, so byte 3 is the last octet on any host; a last octet of 20
    // becomes 255.
    octets[3] = 255;
    std::uint32_t broadcast = 0;
    std::memcpy(&broadcast, octets, 4);
    return broadcast;
}

namespace {
platform::SocketHandle BoundSocket(std::uint32_t address, std::uint16_t port, bool shared) {
    platform::SocketHandle socket = platform::CreateUdpSocket();
    if (socket == platform::CLOSED_SOCKET) return socket;
    // Address reuse has to be set before the bind to count. If either step fails the socket is
    // closed here, because the caller gets no handle to close.
    if ((shared && !platform::AllowAddressReuse(socket)) || !platform::BindSocket(socket, address, port)) {
        platform::CloseSocket(socket);
        return platform::CLOSED_SOCKET;
    }
    return socket;
}
}  // namespace

platform::SocketHandle OpenDiscoverySocket(std::uint32_t networkOrderAddress) {
    return BoundSocket(DiscoveryAddressFor(networkOrderAddress), protocol::DISCOVERY_PORT, true);
}

Endpoints::~Endpoints() {
    Close();
    // Close leaves this socket open, so it needs its own call.
    platform::CloseSocket(spoofed_);
}

bool Endpoints::Open(std::uint32_t networkOrderAddress, bool listenForDiscovery) {
    Close();
    command_ = BoundSocket(networkOrderAddress, protocol::COMMAND_PORT, false);
    // With address reuse as the broadcast socket has it: a system that binds a broadcast
    // address as the wildcard (wine does) would otherwise refuse the second socket.
    directDiscovery_ = BoundSocket(networkOrderAddress, protocol::DISCOVERY_PORT, true);
    if (listenForDiscovery) discovery_ = OpenDiscoverySocket(networkOrderAddress);
    if (command_ == platform::CLOSED_SOCKET || directDiscovery_ == platform::CLOSED_SOCKET ||
        (listenForDiscovery && discovery_ == platform::CLOSED_SOCKET)) {
        Close();
        return false;
    }
    return true;
}

void Endpoints::Close() {
    for (platform::SocketHandle* socket : {&command_, &discovery_, &directDiscovery_}) {
        platform::CloseSocket(*socket);
        *socket = platform::CLOSED_SOCKET;
    }
}

bool Endpoints::AnswerFrom(const std::string& address) {
    // The old socket goes first, so after a failed call Answering() falls back to the command
    // socket.
    platform::CloseSocket(spoofed_);
    spoofed_ = platform::CLOSED_SOCKET;
    if (address.empty()) return true;
    std::uint32_t parsed = 0;
    if (!platform::ParseIPv4(address.c_str(), parsed)) return false;
    spoofed_ = BoundSocket(parsed, 0, false);
    return spoofed_ != platform::CLOSED_SOCKET;
}

}  // namespace trelk::sim
