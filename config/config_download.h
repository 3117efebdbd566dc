#pragma once
#include <cstddef>
#include <cstdint>

#include "base/link_record.h"
#include "base/machine_configuration.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/result_codes.h"
#include "base/wire_record.h"

namespace trelk {

inline constexpr std::size_t AXIS_RECORD_DATAGRAM_LENGTH = 92;

// The datagram of one per-axis record: the packet header, the axis, then the axis
// record (80 bytes) or the servo filter record (76, the last 4 bytes zero).
#define TRELK_AXIS_RECORD_DATAGRAM_FIELDS(FIELD, R)        \
    FIELD(R, std::uint32_t, magic, , 0)                    \
    FIELD(R, std::uint32_t, code, , 4)                     \
    FIELD(R, std::uint16_t, axis, , 8)                     \
    FIELD(R, std::uint8_t, reserved, [2], 10)              \
    FIELD(R, std::uint8_t, record, [AXIS_CONFIG_LENGTH], 12)

struct AxisRecordDatagram {
    TRELK_AXIS_RECORD_DATAGRAM_FIELDS(TRELK_WIRE_MEMBER, AxisRecordDatagram)
};
TRELK_WIRE_LAYOUT_CHECKS(TRELK_AXIS_RECORD_DATAGRAM_FIELDS, AxisRecordDatagram, AXIS_RECORD_DATAGRAM_LENGTH)
static_assert(PID_CONFIG_LENGTH <= AXIS_CONFIG_LENGTH, "a servo filter record fits where an axis record goes");

inline void Encode(const AxisRecordDatagram& value, wire::Bytes bytes) {
    TRELK_AXIS_RECORD_DATAGRAM_FIELDS(TRELK_WIRE_PUT, AxisRecordDatagram)
}

// Sends the loaded configuration to a disarmed controller: per axis its axis record
// and its servo filter record, then the I/O block, each acknowledged before the
// next. The caller has checked that a configuration is loaded and the link online.
// Each datagram is built in a cleared buffer of its own; the waits for the answers
// let the exchange run.
ResultCode SendConfiguration(const LinkRecord& link, MachineConfiguration& config, Notifier& notifier,
                             ExchangeHandOff& handOff);

}  // namespace trelk
