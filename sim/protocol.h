#pragma once
// What the controller sees on the wire: ports, magic words, command codes and
// the byte offsets of every datagram it reads or writes. Kept apart from the
// library's own definitions on purpose, so that the simulator checks them.
#include <cstddef>
#include <cstdint>

namespace trelk::sim::protocol {

inline constexpr std::uint16_t COMMAND_PORT = 62083;
inline constexpr std::uint16_t DISCOVERY_PORT = 62095;

inline constexpr std::uint32_t PACKET_MAGIC = 0xAFFCDCB5;
inline constexpr std::uint32_t DISCOVERY_MAGIC = 0xAA1234BB;
inline constexpr std::uint32_t ACK_FLAG = 0x40000000;
inline constexpr std::uint32_t REFUSED_FLAGS = 0x60000000;

// Every datagram opens with a magic word and a code.
inline constexpr std::size_t MAGIC_OFFSET = 0;
inline constexpr std::size_t CODE_OFFSET = 4;
inline constexpr std::size_t HEADER_SIZE = 8;

namespace code {
inline constexpr std::uint32_t DISCOVERY = 0x8001;
inline constexpr std::uint32_t ARM = 0xD014;
inline constexpr std::uint32_t SESSION = 0xD0D2;
inline constexpr std::uint32_t STATUS = 0xA033;
inline constexpr std::uint32_t MOVE = 0xD032;
inline constexpr std::uint32_t CANCEL = 0xD096;
inline constexpr std::uint32_t CANCEL_OPTION = 0xD0A0;
inline constexpr std::uint32_t HOMING = 0xD0AA;
inline constexpr std::uint32_t HOME_IN_PLACE = 0xA09B;
inline constexpr std::uint32_t DAC = 0xA06E;
inline constexpr std::uint32_t CLEAR_POSITION = 0xA078;  // + axis 0-7
inline constexpr std::uint32_t CLEAR_ENCODER = 0xA082;   // + channel 0-15
inline constexpr std::uint32_t AXIS_CONFIG = 0xD027;
inline constexpr std::uint32_t PID_CONFIG = 0xD02A;
inline constexpr std::uint32_t IO_CONFIG = 0xA098;
}  // namespace code

inline constexpr int AXES = 8;
inline constexpr int ENCODER_CHANNELS = 16;

namespace discovery_request {
inline constexpr std::size_t SIZE = 12;
}

namespace discovery_reply {
inline constexpr std::size_t SIZE = 32;
inline constexpr std::uint32_t REPLY_CODE = code::DISCOVERY | ACK_FLAG;  // 0x40008001
inline constexpr std::size_t ADDRESS = 8;                                // u32, network order
inline constexpr std::size_t FIRMWARE = 12;                              // u16
inline constexpr std::size_t BOARD = 14;                                 // u16
inline constexpr std::size_t SERIAL = 16;                                // u32
inline constexpr std::size_t FPGA = 22;                                  // u16
static_assert(FPGA + 2 <= SIZE);
}  // namespace discovery_reply

// Acknowledgement and refusal of a command.
namespace ack {
inline constexpr std::size_t SIZE = 12;
inline constexpr std::size_t ERROR_CODE = 8;  // u32
static_assert(ERROR_CODE + 4 == SIZE);
}  // namespace ack

namespace arm_request {
inline constexpr std::size_t SIZE = 20;
inline constexpr std::size_t ARM = 8;         // u16: 1 arm, 0 disarm
inline constexpr std::size_t SESSION_ID = 12; // u32
inline constexpr std::size_t PARAMETER = 16;  // u16
static_assert(PARAMETER + 2 <= SIZE);
}  // namespace arm_request

namespace session_request {
inline constexpr std::size_t SIZE = 32;
inline constexpr std::size_t SESSION_ID = 8;   // u32: non-zero opens, 0 closes
inline constexpr std::size_t CYCLE_PERIOD = 12; // u32, milliseconds
static_assert(CYCLE_PERIOD + 4 <= SIZE);
}  // namespace session_request

namespace status_request {
inline constexpr std::size_t SIZE = 156;
inline constexpr std::size_t OUTPUTS = 8;  // u32 digital output mask
static_assert(OUTPUTS + 4 <= SIZE);
}  // namespace status_request

namespace status_reply {
inline constexpr std::size_t SIZE = 404;
inline constexpr std::size_t MAX_SIZE = 1200;  // the longest reply a host reads
inline constexpr std::uint32_t REPLY_CODE = 0x4000D05F;
inline constexpr std::uint32_t FIRMWARE_REFUSED = 0x6000D05F;
inline constexpr std::size_t ARMED = 8;             // u16
inline constexpr std::size_t SEQUENCE_ID = 12;      // 8 x i32
inline constexpr std::size_t POSITION = 76;         // 8 x i32, counts
inline constexpr std::size_t ENCODER_COUNT = 152;   // 16 x i32
inline constexpr std::size_t FOLLOW_ERROR = 216;    // 8 x i32, counts
inline constexpr std::size_t INPUTS_LOW = 292;      // u32
inline constexpr std::size_t INPUTS_HIGH = 296;     // u32
inline constexpr std::size_t OUTPUTS = 300;         // u32
inline constexpr std::size_t SESSION_ID = 308;      // u32
inline constexpr std::size_t VECTOR_LEVEL = 312;    // i32
inline constexpr std::size_t BUFFER_SIZE = 316;     // i32
inline constexpr std::size_t STATUS_FLAGS = 324;    // u32
inline constexpr std::size_t FAULT_FLAGS = 328;     // u32
inline constexpr std::size_t HOME_FLAGS = 336;      // u16
static_assert(SEQUENCE_ID + 4 * AXES <= POSITION - 32);
static_assert(POSITION + 4 * AXES <= ENCODER_COUNT);
static_assert(ENCODER_COUNT + 4 * ENCODER_CHANNELS == FOLLOW_ERROR);
static_assert(FOLLOW_ERROR + 4 * AXES <= INPUTS_LOW);
static_assert(HOME_FLAGS + 2 <= SIZE && SIZE <= MAX_SIZE);
}  // namespace status_reply

namespace status_flag {
inline constexpr std::uint32_t LINK_TIMEOUT = 1u << 1;
inline constexpr std::uint32_t ESTOP = 1u << 6;
inline constexpr std::uint32_t FIFO_OVERFLOW = 1u << 7;
inline constexpr std::uint32_t FOLLOW_ERROR_AXIS0 = 1u << 8;  // bits 8-15
inline constexpr std::uint32_t MOTION_AXIS0 = 1u << 16;       // bits 16-23
// Not read by the host: the axis stands on the soft limit its last move was stopped at.
inline constexpr std::uint32_t SOFT_LIMIT_AXIS0 = 1u << 24;   // bits 24-31
}  // namespace status_flag

namespace fault_flag {
inline constexpr std::uint32_t LIMIT_LOW_MOTOR0 = 1u << 0;   // bits 0-7
inline constexpr std::uint32_t LIMIT_HIGH_MOTOR0 = 1u << 8;  // bits 8-15
inline constexpr std::uint32_t MOTION_SEQUENCE = 1u << 16;
inline constexpr std::uint32_t DAC_WATCHDOG = 1u << 17;
}  // namespace fault_flag

inline constexpr std::uint16_t HOME_FOUND_AXIS0 = 1u << 8;  // homeFlags bits 8-15

namespace move_request {
inline constexpr std::size_t SIZE = 28;
inline constexpr std::size_t MOVE_TYPE = 8;    // u16: 4 absolute, 2 relative
inline constexpr std::size_t AXIS = 10;        // u16
inline constexpr std::size_t POSITION = 12;    // f32, units
inline constexpr std::size_t ACCELERATION = 16; // f32, units/s^2
inline constexpr std::size_t SPEED = 20;       // f32, units/s
inline constexpr std::size_t SEQUENCE_ID = 24; // i32
static_assert(SEQUENCE_ID + 4 == SIZE);
inline constexpr std::uint16_t RELATIVE = 2;
inline constexpr std::uint16_t ABSOLUTE = 4;
}  // namespace move_request

namespace cancel_request {
inline constexpr std::size_t SIZE = 32;
inline constexpr std::size_t AXIS = 8;  // u32
}  // namespace cancel_request

namespace homing_request {
inline constexpr std::size_t SIZE = 32;
inline constexpr std::size_t POSITION = 8;      // f32, units
inline constexpr std::size_t SPEED = 12;        // f32, units/s
inline constexpr std::size_t ACCELERATION = 16; // f32, units/s^2
inline constexpr std::size_t MODE = 20;         // u32
inline constexpr std::size_t AXIS = 24;         // u8
static_assert(AXIS < SIZE);
inline constexpr std::uint32_t MODE_HOME_SENSOR = 20;
inline constexpr std::uint32_t MODE_NO_SENSOR = 40;
inline constexpr std::uint32_t MODE_REVERSE = 0x200;
inline constexpr std::uint32_t MODE_INDEX_PULSE = 0x400;
}  // namespace homing_request

namespace home_in_place_request {
inline constexpr std::size_t SIZE = 32;
inline constexpr std::size_t AXIS = 8;      // u32
inline constexpr std::size_t POSITION = 12; // f32, units
}  // namespace home_in_place_request

namespace dac_request {
inline constexpr std::size_t SIZE = 16;
inline constexpr std::size_t VOLTS = 12;  // f32
inline constexpr float MIN_VOLTS = 0.0f;
inline constexpr float MAX_VOLTS = 10.0f;
}  // namespace dac_request

namespace clear_request {
inline constexpr std::size_t SIZE = 12;
}

namespace axis_config_request {
inline constexpr std::size_t SIZE = 92;
inline constexpr std::size_t AXIS = 8;    // u16
inline constexpr std::size_t RECORD = 12;
inline constexpr std::size_t RECORD_SIZE = 80;
static_assert(RECORD + RECORD_SIZE == SIZE);
}  // namespace axis_config_request

namespace pid_config_request {
inline constexpr std::size_t SIZE = 92;
inline constexpr std::size_t AXIS = 8;    // u16
inline constexpr std::size_t RECORD = 12;
inline constexpr std::size_t RECORD_SIZE = 76;
static_assert(RECORD + RECORD_SIZE <= SIZE);
}  // namespace pid_config_request

namespace io_config_request {
inline constexpr std::size_t SIZE = 188;  // the whole datagram is the record
}

// Fields of the downloaded 80-byte axis record that the controller acts on.
namespace axis_record {
inline constexpr std::size_t FEEDBACK_SOURCE = 12;   // i32, 1 = encoder
inline constexpr std::size_t FEEDBACK_INDEX = 16;    // i32, encoder channel
inline constexpr std::size_t COUNTS_PER_UNIT = 48;   // f32
inline constexpr std::size_t SOFT_LIMIT_HI = 64;     // i32, counts
inline constexpr std::size_t SOFT_LIMIT_LO = 68;     // i32, counts
inline constexpr std::size_t MAX_ERROR_F = 76;       // i32, counts
static_assert(MAX_ERROR_F + 4 == axis_config_request::RECORD_SIZE);
inline constexpr std::size_t CONTROL_OUTPUT_TYPE = 24;  // i32, 1 = stepper, 2 = DAC (a servo drive)
inline constexpr std::int32_t FEEDBACK_ENCODER = 1;
inline constexpr std::int32_t OUTPUT_DAC = 2;
}  // namespace axis_record

// Fields of the downloaded 76-byte servo filter record, all i32.
namespace pid_record {
inline constexpr std::size_t P = 0;
inline constexpr std::size_t I = 4;
inline constexpr std::size_t D = 8;
inline constexpr std::size_t DEADBAND = 12;
inline constexpr std::size_t MAX_ERROR_I = 16;  // the integrator limit
inline constexpr std::size_t OFFSET = 20;
inline constexpr std::size_t VEL_FEED_FORWARD = 24;
inline constexpr std::size_t LOW_PASS_FILTER = 28;
inline constexpr std::size_t MAX_ERROR_F = 72;  // copy of the axis record's following-error limit
static_assert(MAX_ERROR_F + 4 == pid_config_request::RECORD_SIZE);
}  // namespace pid_record

}  // namespace trelk::sim::protocol
