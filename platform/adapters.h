#pragma once
// The host's IPv4 adapters, as the discovery searches them.
#include <cstdint>

namespace trelk::platform {

struct AdapterAddress {
    std::uint32_t address;  // network byte order
    std::uint32_t netmask;  // network byte order
};

// Fills up to capacity entries: the first IPv4 address of each interface that is up,
// in the order the system lists them, loopback included, 0.0.0.0 left out.
// Returns the number filled; 0 when the list cannot be read.
int ListAdapters(AdapterAddress* entries, int capacity);

}  // namespace trelk::platform
