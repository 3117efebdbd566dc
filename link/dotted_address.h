#pragma once
#include <cstdint>
#include <string>

namespace trelk {

// The four bytes of an address in network byte order, in memory order, "%u.%u.%u.%u".
std::string FormatDottedAddress(std::uint32_t address);

// The same address with its last octet replaced by 255 (the searched network's broadcast).
std::uint32_t WithLastOctet255(std::uint32_t address);

}  // namespace trelk
