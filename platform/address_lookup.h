#pragma once
// What the system knows about addresses beyond the adapter list: the address a
// host name stands for, and the local address its routing sends from.
#include <cstdint>

namespace trelk::platform {

// The first IPv4 address the system's resolver (hosts file, DNS) gives for name;
// false when it gives none.
bool ResolveIPv4Name(const char* name, std::uint32_t& address);

// The local address from which the system's routing would send a datagram to
// destination (network byte order both); false when it has no route there.
bool RouteSourceAddress(std::uint32_t destination, std::uint32_t& source);

}  // namespace trelk::platform
