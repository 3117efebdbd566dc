#include "config/config_download.h"

#include <array>

#include "base/notifications.h"
#include "config/config_codec.h"
#include "link/reply_check.h"
#include "link/transaction.h"

namespace trelk {

namespace {
// Per-axis record datagram body: the axis index, then the record.
constexpr std::size_t RECORD_AXIS = 8;
constexpr std::size_t RECORD = 12;

// One per-axis record in requestBuffer, which also receives its acknowledgement.
// Bytes 10-11 (and 88-91 of a servo filter datagram) keep what the buffer held.
template <class Record>
AwaitResult SendAxisRecord(LinkRecord& link, std::uint32_t code, int axis, const Record& record,
                           void (*encode)(const Record&, wire::Bytes)) {
    const wire::Bytes datagram(link.requestBuffer);
    WritePacketHeader(datagram, code);
    wire::StoreU16(datagram, RECORD_AXIS, static_cast<std::uint16_t>(axis));
    encode(record, datagram.subspan(RECORD, sizeof(Record)));
    return SendAcknowledged(link, {code, AXIS_RECORD_TRIES}, datagram.first(AXIS_RECORD_DATAGRAM_LENGTH),
                            link.requestBuffer)
        .outcome;
}
}  // namespace

ResultCode SendConfiguration(LinkRecord& link, MachineConfiguration& config) {
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        AwaitResult result = SendAxisRecord(link, CODE_AXIS_CONFIG, axis, config.axisConfig[axis], EncodeAxisConfig);
        if (result != AWAIT_ACKNOWLEDGED) {
            PostNotification("ERROR: Config Failed. Axis(%d) Configuration Download Failed. Download Aborted", axis);
            return ResultFromAwait(result);
        }
        result = SendAxisRecord(link, CODE_PID_CONFIG, axis, config.pidConfig[axis], EncodePidConfig);
        if (result != AWAIT_ACKNOWLEDGED) {
            PostNotification("ERROR: Config Failed. Axis(%d) PID Download Failed. Download Aborted", axis);
            return ResultFromAwait(result);
        }
    }

    // The I/O block is its own datagram: it opens with its packet header.
    config.ioConfig.magic = PACKET_MAGIC;
    config.ioConfig.code = CODE_IO_CONFIG;
    std::array<std::uint8_t, IO_CONFIG_LENGTH> datagram{};
    EncodeIoConfig(config.ioConfig, datagram);
    const TransactionResult sent =
        SendAcknowledged(link, {CODE_IO_CONFIG, IO_RECORD_TRIES, IO_RECORD_PAUSE_MS}, datagram, link.receiveBuffer);
    if (!sent.acknowledged()) {
        PostNotification("ERROR: Encoder Polarity Download Failed. Download Aborted");
        return ResultFromAwait(sent.outcome);
    }
    PostNotification("Configuration Downloaded Success");
    return RESULT_OK;
}

}  // namespace trelk
