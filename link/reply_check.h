#pragma once
// The one place where a received datagram is matched against what was asked.
#include <cstdint>
#include <cstring>

#include "link/protocol.h"

namespace trelk {

inline std::uint32_t ReadWord(const std::uint8_t* bytes, std::size_t offset) {
    std::uint32_t word;
    std::memcpy(&word, bytes + offset, sizeof word);
    return word;
}

inline std::uint16_t ReadHalf(const std::uint8_t* bytes, std::size_t offset) {
    std::uint16_t half;
    std::memcpy(&half, bytes + offset, sizeof half);
    return half;
}

inline void WriteWord(std::uint8_t* bytes, std::size_t offset, std::uint32_t word) {
    std::memcpy(bytes + offset, &word, sizeof word);
}

inline void WriteHalf(std::uint8_t* bytes, std::size_t offset, std::uint16_t half) {
    std::memcpy(bytes + offset, &half, sizeof half);
}

inline void WriteFloat(std::uint8_t* bytes, std::size_t offset, float value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

// Every command datagram opens with the packet magic and its code.
inline void WritePacketHeader(std::uint8_t* bytes, std::uint32_t code) {
    WriteWord(bytes, 0, PACKET_MAGIC);
    WriteWord(bytes, 4, code);
}

enum class ReplyKind { Unrelated, Acknowledged, Refused };

// Classifies a datagram: only the controller's own address may answer, and only
// the reply code at offset 4 counts (the first word is never examined).
inline ReplyKind ClassifyReply(const std::uint8_t* datagram, long length, std::uint32_t code, std::uint32_t source,
                               std::uint32_t expectedSender) {
    if (length < 8 || source != expectedSender) return ReplyKind::Unrelated;
    const std::uint32_t replyCode = ReadWord(datagram, 4);
    if (replyCode == (code | ACK_FLAG)) return ReplyKind::Acknowledged;
    if (replyCode == (code | REFUSED_FLAGS)) return ReplyKind::Refused;
    return ReplyKind::Unrelated;
}

}  // namespace trelk
