#pragma once
// Protocol constants of the controller link: ports, magic words, command codes.
#include <cstddef>
#include <cstdint>

#include "base/link_record.h"

namespace trelk {

inline constexpr std::uint16_t COMMAND_PORT = 62083;
inline constexpr std::uint16_t DISCOVERY_PORT = 62095;

inline constexpr std::uint32_t PACKET_MAGIC = 0xAFFCDCB5;
inline constexpr std::uint32_t DISCOVERY_MAGIC = 0xAA1234BB;
inline constexpr std::uint32_t ACK_FLAG = 0x40000000;
inline constexpr std::uint32_t REFUSED_FLAGS = 0x60000000;

// Every command datagram opens with the packet header; its body follows.
inline constexpr std::size_t HEADER_MAGIC = 0;
inline constexpr std::size_t HEADER_CODE = 4;

// Every reply: a word that is not examined, the reply code, the controller's error code.
inline constexpr std::size_t REPLY_CODE = 4;
inline constexpr std::size_t REPLY_ERROR_CODE = 8;

enum CommandCode : std::uint32_t {
    CODE_DISCOVERY = 0x8001,
    CODE_ARM = 0xD014,
    CODE_AXIS_CONFIG = 0xD027,
    CODE_PID_CONFIG = 0xD02A,
    CODE_MOVE = 0xD032,
    CODE_STATUS_REPLY = 0xD05F,
    CODE_CANCEL = 0xD096,
    CODE_CANCEL_OPTION = 0xD0A0,
    CODE_HOMING = 0xD0AA,
    CODE_SESSION = 0xD0D2,
    CODE_DATA_EXCHANGE = 0xA033,
    CODE_DAC = 0xA06E,
    CODE_CLEAR_AXIS_BASE = 0xA078,
    CODE_CLEAR_ENCODER_BASE = 0xA082,
    CODE_IO_CONFIG = 0xA098,
    CODE_HOME_IN_PLACE = 0xA09B,
};

}  // namespace trelk
