/*
 * Handles addresses as four bytes in memory order, so the octets come out the same whatever the
 * host's byte order.
 */
#include "link/dotted_address.h"

#include <cstdio>
#include <cstring>

namespace trelk {

std::string FormatDottedAddress(std::uint32_t address) {
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    // Largest text: twelve digits, three dots and the terminator, 12 + 3 + 1 = 16.
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

std::uint32_t WithLastOctet255(std::uint32_t address) {
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    bytes[3] = 255;
    std::memcpy(&address, bytes, sizeof bytes);
    return address;
}

}  // namespace trelk
