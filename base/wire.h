#pragma once
// Little-endian field access for the controller's datagrams, whatever the host's
// byte order: every field is read and written at an explicit offset, byte by
// byte. Accesses past the end of the bytes given read 0 and write nothing, so a
// short datagram never reaches foreign memory.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace trelk::wire {

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

inline bool Fits(std::size_t size, std::size_t offset, std::size_t width) {
    return offset <= size && width <= size - offset;
}

inline std::uint8_t LoadU8(ConstBytes bytes, std::size_t offset) {
    return Fits(bytes.size(), offset, 1) ? bytes[offset] : std::uint8_t{0};
}

inline std::uint16_t LoadU16(ConstBytes bytes, std::size_t offset) {
    if (!Fits(bytes.size(), offset, 2)) return 0;
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t LoadU32(ConstBytes bytes, std::size_t offset) {
    if (!Fits(bytes.size(), offset, 4)) return 0;
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::int32_t LoadI32(ConstBytes bytes, std::size_t offset) {
    return static_cast<std::int32_t>(LoadU32(bytes, offset));
}

inline float LoadF32(ConstBytes bytes, std::size_t offset) { return std::bit_cast<float>(LoadU32(bytes, offset)); }

inline void StoreU8(Bytes bytes, std::size_t offset, std::uint8_t value) {
    if (Fits(bytes.size(), offset, 1)) bytes[offset] = value;
}

inline void StoreU16(Bytes bytes, std::size_t offset, std::uint16_t value) {
    if (!Fits(bytes.size(), offset, 2)) return;
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreU32(Bytes bytes, std::size_t offset, std::uint32_t value) {
    if (!Fits(bytes.size(), offset, 4)) return;
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 2] = static_cast<std::uint8_t>(value >> 16);
    bytes[offset + 3] = static_cast<std::uint8_t>(value >> 24);
}

inline void StoreI32(Bytes bytes, std::size_t offset, std::int32_t value) {
    StoreU32(bytes, offset, static_cast<std::uint32_t>(value));
}

inline void StoreF32(Bytes bytes, std::size_t offset, float value) {
    StoreU32(bytes, offset, std::bit_cast<std::uint32_t>(value));
}

// IPv4 addresses travel in network byte order: the four bytes as they lie in the
// memory of a network-order value, which is how the platform layer takes them.
inline std::uint32_t LoadNetworkAddress(ConstBytes bytes, std::size_t offset) {
    std::uint32_t address = 0;
    if (Fits(bytes.size(), offset, 4)) std::memcpy(&address, bytes.data() + offset, sizeof address);
    return address;
}

// Record fields by their C++ type: each overload has the width of its type, so a
// record is encoded or decoded by naming its fields with their offsets.
inline void Put(Bytes bytes, std::size_t offset, std::uint8_t value) { StoreU8(bytes, offset, value); }
inline void Put(Bytes bytes, std::size_t offset, std::uint16_t value) { StoreU16(bytes, offset, value); }
inline void Put(Bytes bytes, std::size_t offset, std::uint32_t value) { StoreU32(bytes, offset, value); }
inline void Put(Bytes bytes, std::size_t offset, std::int32_t value) { StoreI32(bytes, offset, value); }
inline void Put(Bytes bytes, std::size_t offset, float value) { StoreF32(bytes, offset, value); }
template <class Field, std::size_t N>
void Put(Bytes bytes, std::size_t offset, const Field (&values)[N]) {
    for (std::size_t i = 0; i < N; ++i) Put(bytes, offset + i * sizeof(Field), values[i]);
}

inline void Get(ConstBytes bytes, std::size_t offset, std::uint8_t& value) { value = LoadU8(bytes, offset); }
inline void Get(ConstBytes bytes, std::size_t offset, std::uint16_t& value) { value = LoadU16(bytes, offset); }
inline void Get(ConstBytes bytes, std::size_t offset, std::uint32_t& value) { value = LoadU32(bytes, offset); }
inline void Get(ConstBytes bytes, std::size_t offset, std::int32_t& value) { value = LoadI32(bytes, offset); }
inline void Get(ConstBytes bytes, std::size_t offset, float& value) { value = LoadF32(bytes, offset); }
template <class Field, std::size_t N>
void Get(ConstBytes bytes, std::size_t offset, Field (&values)[N]) {
    for (std::size_t i = 0; i < N; ++i) Get(bytes, offset + i * sizeof(Field), values[i]);
}

}  // namespace trelk::wire
