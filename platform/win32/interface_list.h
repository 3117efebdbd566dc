#pragma once
// The system's IPv4 interface addresses as the socket layer lists them: a call
// that costs a fraction of the full adapter list (under wine a fiftieth), used to
// tell whether the adapter list can have changed.
#include <cstdint>
#include <vector>

namespace trelk::platform::win32 {

struct InterfaceEntry {
    std::uint32_t address;  // network byte order
    std::uint32_t netmask;  // network byte order
    std::uint32_t flags;    // up, loopback, broadcast...
    bool operator==(const InterfaceEntry&) const = default;
};

// False when the list cannot be read.
bool ReadInterfaceList(std::vector<InterfaceEntry>& entries);

}  // namespace trelk::platform::win32
