#pragma once
// Little-endian field access for the controller's datagrams. Every field is
// read and written at an explicit offset so that the layouts stay visible;
// reads past the end of a datagram give 0 instead of touching foreign memory.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace trelk::sim::wire {

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t LoadU16(const Bytes& bytes, std::size_t offset) {
    if (offset + 2 > bytes.size()) return 0;
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t LoadU32(const Bytes& bytes, std::size_t offset) {
    if (offset + 4 > bytes.size()) return 0;
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::int32_t LoadI32(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::int32_t>(LoadU32(bytes, offset));
}

inline float LoadF32(const Bytes& bytes, std::size_t offset) { return std::bit_cast<float>(LoadU32(bytes, offset)); }

inline std::uint8_t LoadU8(const Bytes& bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : std::uint8_t{0};
}

inline void StoreU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    if (offset + 2 > bytes.size()) bytes.resize(offset + 2);
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    if (offset + 4 > bytes.size()) bytes.resize(offset + 4);
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void StoreI32(Bytes& bytes, std::size_t offset, std::int32_t value) {
    StoreU32(bytes, offset, static_cast<std::uint32_t>(value));
}

inline void StoreF32(Bytes& bytes, std::size_t offset, float value) {
    StoreU32(bytes, offset, std::bit_cast<std::uint32_t>(value));
}

// IPv4 addresses travel in network byte order: the four bytes as they lie in
// memory of a network-order value, whatever the host's own byte order.
inline void StoreNetworkAddress(Bytes& bytes, std::size_t offset, std::uint32_t networkOrderAddress) {
    if (offset + 4 > bytes.size()) bytes.resize(offset + 4);
    std::memcpy(bytes.data() + offset, &networkOrderAddress, 4);
}

inline std::uint32_t LoadNetworkAddress(const Bytes& bytes, std::size_t offset) {
    std::uint32_t address = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&address, bytes.data() + offset, 4);
    return address;
}

}  // namespace trelk::sim::wire
