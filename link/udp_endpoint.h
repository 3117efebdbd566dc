#pragma once
// Opening, releasing and sending on the UDP endpoints the link record owns.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/link_record.h"

namespace trelk {

// Binds the endpoint to localAddress with a system-chosen port; an open socket is
// closed first. False when no socket could be bound; openFailure then says why. Broadcast sends are allowed on it (discovery goes out this way).
bool OpenEndpoint(UdpEndpoint& endpoint, const char* localAddress);

// Closes the socket and frees the endpoint; the holder becomes empty.
void ReleaseEndpoint(std::unique_ptr<UdpEndpoint>& endpoint);

// Releases the old endpoint, creates a new one and opens it on localAddress; true
// when it is bound (else its openFailure says why).
bool ReplaceEndpoint(std::unique_ptr<UdpEndpoint>& endpoint, const char* localAddress);

// Moves an open endpoint to a fresh socket on the same local address with a new
// system-chosen port. The old socket is closed only once the new one is bound, so
// the new port always differs from the old one; a datagram still on its way to the
// old port then finds it closed. If no new socket can be bound the endpoint is
// left closed (ReopenIfClosed binds it again before its next send). A closed
// endpoint stays closed.
void RenewEndpoint(UdpEndpoint& endpoint);

// Binds a closed endpoint again on the local address it last had (a renewal that
// found no socket to bind left it so); an open one, or one with no local address,
// is left as it is. The new port is the system's choice, as on a renewal.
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
