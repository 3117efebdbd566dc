/*
 * Downloads a machine configuration to the controller as a strict sequence of acknowledged
 * datagrams. Per-axis records travel inside a common wrapper built by one template, which takes
 * the record's encoder as a parameter; the I/O block carries its own header and is sent last. The
 * first record that is not acknowledged ends the download with a message and a result code.
 */
#include "config/config_download.h"

#include <array>

#include "base/notifications.h"
#include "config/config_codec.h"
#include "link/reply_check.h"
#include "link/transaction.h"

namespace trelk {

namespace {
// One per-axis record in a cleared buffer of its own, which also receives its
// acknowledgement: bytes 10-11 (and 88-91 of a servo filter datagram) are zero.
template <class Record>
AwaitResult SendAxisRecord(const LinkRecord& link, std::uint32_t code, int axis, const Record& record,
                           void (*encode)(const Record&, wire::Bytes), Notifier& notifier,
                           ExchangeHandOff& handOff) {
    AxisRecordDatagram wrapped{};
    wrapped.magic = PACKET_MAGIC;
    wrapped.code = code;
    wrapped.axis = static_cast<std::uint16_t>(axis);
    // The encoder gets only the part of the field that its record fills. A servo filter record
    // covers 76 of the 80 bytes, and the rest keep the zeros from the initialisation above.
    encode(record, wire::Bytes(wrapped.record).first(sizeof(Record)));
    std::array<std::uint8_t, MAX_REPLY_LENGTH> buffer{};
    const wire::Bytes datagram(buffer);
    Encode(wrapped, datagram);
    // Only the first 92 bytes go out, but the whole buffer is handed over because the answer may
    // be as long as MAX_REPLY_LENGTH.
    return SendAcknowledged(link, CommandWithWait(code, link.waits.axisRecord),
                            datagram.first(AXIS_RECORD_DATAGRAM_LENGTH), buffer.data(), notifier, handOff)
        .outcome;
}
}  // namespace

// Nothing is rolled back on failure. If the servo filter record of axis 3 fails, the controller
// has already acknowledged everything for axes 0-2 and the axis record of axis 3, so a retry
// starts again from axis 0.
ResultCode SendConfiguration(const LinkRecord& link, MachineConfiguration& config, Notifier& notifier,
                             ExchangeHandOff& handOff) {
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        AwaitResult result = SendAxisRecord(link, CODE_AXIS_CONFIG, axis, config.axisConfig[axis], EncodeAxisConfig,
                                            notifier, handOff);
        if (result != AWAIT_ACKNOWLEDGED) {
            PostNotification(notifier, "ERROR: Config Failed. Axis(%d) Configuration Download Failed. Download Aborted",
                             axis);
            return ResultFromAwait(result);
        }
        result = SendAxisRecord(link, CODE_PID_CONFIG, axis, config.pidConfig[axis], EncodePidConfig, notifier,
                                handOff);
        if (result != AWAIT_ACKNOWLEDGED) {
            PostNotification(notifier, "ERROR: Config Failed. Axis(%d) PID Download Failed. Download Aborted", axis);
            return ResultFromAwait(result);
        }
    }

    // The I/O block is its own datagram: it opens with its packet header.
    config.ioConfig.magic = PACKET_MAGIC;
    // The header is written into the caller's record, which is why config is not const. It must be
    // set before the encoding below copies the fields into the buffer.
    config.ioConfig.code = CODE_IO_CONFIG;
    std::array<std::uint8_t, MAX_REPLY_LENGTH> buffer{};  // also receives the answer
    const wire::Bytes datagram = wire::Bytes(buffer).first(IO_CONFIG_LENGTH);
    EncodeIoConfig(config.ioConfig, datagram);
    const TransactionResult sent = SendAcknowledged(link, CommandWithWait(CODE_IO_CONFIG, link.waits.ioRecord),
                                                    datagram, buffer.data(), notifier, handOff);
    if (!sent.acknowledged()) {
        PostNotification(notifier, "ERROR: Encoder Polarity Download Failed. Download Aborted");
        return ResultFromAwait(sent.outcome);
    }
    PostNotification(notifier, "Configuration Downloaded Success");
    return RESULT_OK;
}

}  // namespace trelk
