#pragma once
// Opening, releasing and sending on the UDP endpoints the link record owns.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/link_record.h"

namespace trelk {

// Binds the endpoint to localAddress with a system-chosen port; an open socket is
// closed first. False when no socket could be bound; openFailure then says why. Broadcast sends are allowed on it (discovery goes out this way).
bool OpenEndpoint(UdpEndpoint& endpoint, const char* localAddress);

// A new socket bound to localAddress with a system-chosen port (broadcast sends
// allowed), or CLOSED_SOCKET with the system's reason in failure.
platform::SocketHandle BoundSocket(const char* localAddress, std::string& failure);

// The local port a socket is bound to; 0 for none.
std::uint16_t LocalPort(platform::SocketHandle socket);

// Closes the sockets and frees the endpoint; the holder becomes empty.
void ReleaseEndpoint(std::unique_ptr<UdpEndpoint>& endpoint);

// Releases the old endpoint, creates a new one and opens it on localAddress; true
// when it is bound (else its openFailure says why).
bool ReplaceEndpoint(std::unique_ptr<UdpEndpoint>& endpoint, const char* localAddress);

// Binds a closed endpoint again on the local address it last had (an open that
// found no socket to bind left it so); an open one, or one with no local address,
// is left as it is. The new port is the system's choice.
void ReopenIfClosed(UdpEndpoint* endpoint);

// True when the system accepted at least one byte. An endpoint that is missing or
// closed sends nothing. address is in network byte order.
bool SendDatagram(const UdpEndpoint* endpoint, std::uint32_t address, std::uint16_t port, const void* bytes,
                  std::size_t length);

// Same, to a dotted-decimal address; text that is not one sends nothing.
bool SendDatagram(const UdpEndpoint* endpoint, const char* address, std::uint16_t port, const void* bytes,
                  std::size_t length);

bool IsOpen(const UdpEndpoint* endpoint);

}  // namespace trelk
