/*
 * Reads the caller's serial filter and cuts a controller's serial to the width it is compared in.
 */
#include "link/serial_filter.h"

#include <cctype>

namespace trelk {

std::optional<std::uint32_t> ParseSerialFilter(const char* text) {
    if (text[0] == '\0') return 0u;
    const char* cursor = text;
    while (std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    // The prefix is skipped only when a digit follows; "0xg" is thus read as the digit 0, ending
    // at the x.
    if (cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X') && std::isxdigit(static_cast<unsigned char>(cursor[2])))
        cursor += 2;
    std::uint64_t value = 0;
    int digits = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*cursor)); ++cursor, ++digits) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*cursor)));
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    // Text of white space alone ends here, unlike empty text, which means any controller.
    if (digits == 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::uint32_t MaskedSerial(std::uint32_t serial, std::uint32_t filter) {
    return filter < 0xFFFFFFu ? (serial & 0xFFFFFFu) : serial;
}

}  // namespace trelk
