#pragma once
// One UDP socket bound to one local IPv4 address, owned by the controller state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/udp_socket.h"

namespace trelk {

struct UdpEndpoint {
    platform::SocketHandle socket = platform::CLOSED_SOCKET;
    std::string localAddress;  // dotted decimal, as last opened
};

// Binds the endpoint to localAddress with a system-chosen port; an open socket is
// closed first. Broadcast sends are allowed on it (discovery goes out this way).
bool OpenEndpoint(UdpEndpoint& endpoint, const char* localAddress);

// Closes the socket and frees the endpoint; the holder becomes empty.
void ReleaseEndpoint(std::unique_ptr<UdpEndpoint>& endpoint);

// Releases the old endpoint, creates a new one and opens it on localAddress.
void ReplaceEndpoint(std::unique_ptr<UdpEndpoint>& endpoint, const char* localAddress);

// True when the system accepted at least one byte. An endpoint that is missing or
// closed, or an address that is not dotted decimal, sends nothing.
bool SendDatagram(const UdpEndpoint* endpoint, const char* address, std::uint16_t port, const void* bytes,
                  std::size_t length);

bool IsOpen(const UdpEndpoint* endpoint);

}  // namespace trelk
