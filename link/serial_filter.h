#pragma once
#include <cstdint>
#include <optional>

namespace trelk {

// The caller's serial filter: empty text is 0 (any controller); otherwise
// hexadecimal after optional white space and "0x", read up to the first character
// that is not a hexadecimal digit. No digit at all, or more than 32 bits: nothing.
std::optional<std::uint32_t> ParseSerialFilter(const char* text);

// Serial numbers are compared in 24 bits when the filter is below 0xFFFFFF.
std::uint32_t MaskedSerial(std::uint32_t serial, std::uint32_t filter);

}  // namespace trelk
