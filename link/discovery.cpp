#include "link/discovery.h"

#include <cstring>

#include "api/controller_state.h"
#include "api/notifications.h"
#include "link/dotted_address.h"
#include "link/reply_check.h"
#include "link/serial_filter.h"
#include "platform/clock.h"

namespace trelk {

namespace {
constexpr std::uint32_t DEVICE_INFO_CODE = CODE_DISCOVERY | ACK_FLAG;

// Waits out the rest of a poll, taking a reply the moment it arrives.
void PausePoll(const UdpEndpoint* endpoint) {
    if (IsOpen(endpoint)) {
        platform::WaitReadable(endpoint->socket, DISCOVERY_POLL_MS * 1000L);
    } else {
        platform::SleepMilliseconds(DISCOVERY_POLL_MS);
    }
}
}  // namespace

int EnumerateAdapters(platform::AdapterAddress* adapters) { return platform::ListAdapters(adapters, MAX_ADAPTERS); }

SearchOutcome SearchAdapter(ControllerState& state, const platform::AdapterAddress& adapter, std::uint32_t filter,
                            std::uint8_t (&reply)[DEVICE_INFO_LENGTH]) {
    const std::string adapterText = FormatDottedAddress(adapter.address);
    const std::string broadcastText = FormatDottedAddress(WithLastOctet255(adapter.address));
    ReplaceEndpoint(state.commandEndpoint, adapterText.c_str());
    const UdpEndpoint* endpoint = state.commandEndpoint.get();

    std::uint8_t request[DISCOVERY_REQUEST_LENGTH] = {};
    WriteWord(request, 0, DISCOVERY_MAGIC);
    WriteWord(request, 4, CODE_DISCOVERY);
    SendDatagram(endpoint, broadcastText.c_str(), DISCOVERY_PORT, request, sizeof request);

    bool incompatibleSeen = false;
    for (int poll = 0; poll < DISCOVERY_POLLS; ++poll) {
        if (!IsOpen(endpoint) ||
            platform::WaitReadable(endpoint->socket, 10) != platform::Readiness::Ready) {
            PausePoll(endpoint);
            continue;
        }
        std::memset(reply, 0, sizeof reply);
        std::uint32_t source = 0;
        const long length = platform::ReceiveFrom(endpoint->socket, reply, sizeof reply, &source, nullptr);
        // A controller answers from the address it reports; anything else is not its reply.
        if (length < 12 || ReadWord(reply, 4) != DEVICE_INFO_CODE ||
            source != ReadWord(reply, INFO_CONTROLLER_ADDRESS)) {
            PausePoll(endpoint);
            continue;
        }
        const std::uint32_t serial = MaskedSerial(ReadWord(reply, INFO_SERIAL), filter);
        WriteWord(reply, INFO_SERIAL, serial);
        if (filter != 0 && filter != serial) continue;

        const std::uint32_t controller = ReadWord(reply, INFO_CONTROLLER_ADDRESS);
        state.controllerAddress = FormatDottedAddress(controller);
        if ((adapter.netmask & adapter.address) != (adapter.netmask & controller)) {
            PostNotification("ERROR: Connection Failed. %s with IP: %s is on a different network.\n", PRODUCT_NAME,
                             state.controllerAddress.c_str());
            continue;
        }
        state.adapterAddress = adapterText;
        state.firmwareVersion = ReadHalf(reply, INFO_FIRMWARE);
        if (state.firmwareVersion >= FIRST_FIRMWARE_NEEDING_NEW_FPGA && ReadHalf(reply, INFO_FPGA) == OLD_FPGA_VERSION) {
            PostNotification(
                "ERROR: Connection failed. TRELK firmware version %04X must have the compatible FPGA version\n",
                static_cast<unsigned>(state.firmwareVersion));
            incompatibleSeen = true;
            continue;
        }
        return SearchOutcome::Accepted;
    }
    return incompatibleSeen ? SearchOutcome::Incompatible : SearchOutcome::NothingAccepted;
}

}  // namespace trelk
