/*
 * Brings the link to the controller up and takes it down again, keeping the link state in
 * ControllerState. Connect screens the request, ConnectController searches the adapters, and the
 * device info reply of the accepted controller goes on to OpenSession, which announces a random
 * session id and downloads the configuration. OpenSession relies on the controller and adapter
 * addresses being in the state by then. DisconnectController sends the closing request before it
 * releases the endpoints and clears those addresses.
 */
#include "link/connection.h"

#include <cstring>

#include "api/controller_state.h"
#include "api/millisecond_clock.h"
#include "api/notifications.h"
#include "config/config_download.h"
#include "link/discovery.h"
#include "link/reply_check.h"
#include "link/serial_filter.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace trelk {

namespace {
constexpr std::size_t SESSION_REQUEST_LENGTH = 32;
constexpr unsigned SESSION_OPEN_PAUSE_MS = 50;
constexpr int DOWNLOAD_ATTEMPTS = 10;
constexpr unsigned DOWNLOAD_RETRY_PAUSE_MS = 10;

ResultCode OpenSession(ControllerState& state, std::uint8_t (&reply)[DEVICE_INFO_LENGTH], std::int32_t cyclePeriod,
                       std::int32_t linkTimeout) {
    state.online = true;
    const std::uint16_t firmware = ReadHalf(reply, INFO_FIRMWARE);
    // Copied out now because the session request overwrites this buffer long before the serial
    // number is stored in the state.
    const std::uint32_t serial = ReadWord(reply, INFO_SERIAL);
    // The firmware half-word is split at the byte and printed in hexadecimal, so 0x0312 appears as
    // 3.12.
    PostNotification("%s: ZEL Motion Control API Version: %s, Board: %04X, FW %X.%02X, Serial %X, FPGA: %04X, IP: %s "
                     "Adapter: %s\n",
                     PRODUCT_NAME, API_VERSION, static_cast<unsigned>(ReadHalf(reply, INFO_BOARD)),
                     static_cast<unsigned>(firmware >> 8), static_cast<unsigned>(firmware & 0xFF), serial,
                     static_cast<unsigned>(ReadHalf(reply, INFO_FPGA)), state.controllerAddress.c_str(),
                     state.adapterAddress.c_str());
    // Drawn from the system's random source so that no two host programs open the same session.
    state.sessionId = platform::RandomNonZero();
    // Bound to the adapter address in the state, and created before the open request because that
    // request is sent through it.
    ReplaceEndpoint(state.cyclicEndpoint, state.adapterAddress.c_str());

    // The open request reuses the reply's buffer: its tail carries the reply's bytes 16-31.
    WritePacketHeader(reply, CODE_SESSION);
    // The word at offset 8 carries the session id and the one at 12 the cycle period.
    // DisconnectController sends the same layout with zero in both.
    WriteWord(reply, 8, state.sessionId);
    WriteWord(reply, 12, static_cast<std::uint32_t>(cyclePeriod));
    SendDatagram(state.cyclicEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, reply,
                 SESSION_REQUEST_LENGTH);
    // No answer to the open request is read here, so this pause is the time the controller gets to
    // act on it before the download starts.
    platform::SleepMilliseconds(SESSION_OPEN_PAUSE_MS);

    bool downloaded = false;
    // Any result other than RESULT_OK counts as a failed attempt, and the first success ends the
    // loop. Ten failures add at least 100 ms of pauses, as the last failure is followed by one
    // too.
    for (int attempt = 0; attempt < DOWNLOAD_ATTEMPTS && !downloaded; ++attempt) {
        downloaded = DownloadConfig(state) == RESULT_OK;
        if (!downloaded) platform::SleepMilliseconds(DOWNLOAD_RETRY_PAUSE_MS);
    }
    if (!downloaded) return RESULT_CONFIG_ERROR;
    // Reached only after a successful download. The casts below keep the low 16 bits, so periods
    // and timeouts from 0 to 65535 are stored unchanged.
    state.serialNumber = serial;
    state.cyclePeriod = static_cast<std::uint16_t>(cyclePeriod);
    state.linkTimeout = static_cast<std::uint16_t>(linkTimeout);
    // Taken after the download, so that the time it needed does not count as silence from the
    // controller.
    state.lastReplyTime = MillisecondClock(state);
    return RESULT_OK;
}
}  // namespace

ResultCode Connect(ControllerState& state, const char* serialFilter, std::int32_t cyclePeriod,
                   std::int32_t linkTimeout) {
    // An existing connection counts as success: the running session stays as it is, and the
    // filter, period and timeout passed in are ignored.
    if (state.online) {
        PostNotification("Morvo is already Online");
        return RESULT_OK;
    }
    const std::optional<std::uint32_t> filter = ParseSerialFilter(serialFilter);
    // This tests whether the text could be parsed, not the number itself, so a parsed filter of
    // zero is passed on.
    if (!filter) {
        PostNotification("ERROR: Connection Failed. Serial number filter '%s' is not a hexadecimal number",
                         serialFilter);
        return RESULT_INVALID_ARGUMENT;
    }
    return ConnectController(state, *filter, cyclePeriod, linkTimeout);
}

ResultCode ConnectController(ControllerState& state, std::uint32_t filter, std::int32_t cyclePeriod,
                             std::int32_t linkTimeout) {
    platform::AdapterAddress adapters[MAX_ADAPTERS];
    const int count = EnumerateAdapters(adapters);
    // With three adapters the order is 2, 1, 0. When none are found the loop is skipped and the
    // result is RESULT_OFFLINE. Each round starts with a zeroed reply, so nothing carries over
    // from the previous adapter.
    for (int i = count - 1; i >= 0; --i) {
        std::uint8_t reply[DEVICE_INFO_LENGTH] = {};
        switch (SearchAdapter(state, adapters[i], filter, reply)) {
            case SearchOutcome::Accepted:
                return OpenSession(state, reply, cyclePeriod, linkTimeout);
            // An incompatible controller ends the whole search, and the adapters with lower
            // indexes are not tried.
            case SearchOutcome::Incompatible:
                return RESULT_OFFLINE;
            case SearchOutcome::NothingAccepted:
                // Leaves only the switch; the loop then moves on to the next adapter.
                break;
        }
    }
    return RESULT_OFFLINE;
}

void DisconnectController(ControllerState& state) {
    WritePacketHeader(state.requestBuffer, CODE_SESSION);
    // Zero can stand for closing because OpenSession draws its session ids from RandomNonZero.
    WriteWord(state.requestBuffer, 8, 0);
    WriteWord(state.requestBuffer, 12, 0);
    if (state.cyclicEndpoint) {
        SendDatagram(state.cyclicEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, state.requestBuffer,
                     SESSION_REQUEST_LENGTH);
    }
    // Must stay after the send, which needs both the cyclic endpoint and the controller address.
    // The release and clearing run even when there was no cyclic endpoint to send through.
    ReleaseEndpoint(state.cyclicEndpoint);
    ReleaseEndpoint(state.commandEndpoint);
    state.online = false;
    state.digitalOutputMask = 0;
    state.controllerAddress.clear();
    state.adapterAddress.clear();
    std::memset(state.requestBuffer, 0, sizeof state.requestBuffer);
    std::memset(state.receiveBuffer, 0, sizeof state.receiveBuffer);
    std::memset(&state.status, 0, sizeof state.status);
    PostNotification("%s is offline", PRODUCT_NAME);
}

}  // namespace trelk
