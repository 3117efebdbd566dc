#include "link/discovery.h"

#include <cstring>

#include "base/notifications.h"
#include "base/product.h"
#include "base/wire.h"
#include "link/dotted_address.h"
#include "link/reply_check.h"
#include "link/serial_filter.h"
#include "link/udp_endpoint.h"
#include "platform/clock.h"

namespace trelk {

namespace {
// This check happens without letting the exchange path run, so it is kept short; the long wait
// belongs to PausePoll.
constexpr long READY_CHECK_MICROSECONDS = 10;

// Waits out the rest of a poll, taking a reply the moment it arrives.
void PausePoll(const UdpEndpoint* endpoint, unsigned pollMilliseconds, ExchangeHandOff& handOff) {
    const ExchangeHandOff::Scope exchangeRuns = handOff.LetExchangeRun();
    if (IsOpen(endpoint)) {
        platform::WaitReadable(endpoint->socket, static_cast<long>(pollMilliseconds) * 1000L);
    } else {
        platform::SleepMilliseconds(pollMilliseconds);
    }
}

// Claims the controller a search accepted; posts why when it is passed over.
bool ClaimAccepted(LinkRecord& link, std::uint32_t serial, bool takeOver, Notifier& notifier) {
    if (link.claims == nullptr) return true;
    HostClaim host;
    const char* const address = link.controllerAddress.c_str();
    switch (link.claims->TryClaim(&link, link.controllerNetworkAddress, serial, takeOver, host)) {
        case ClaimOutcome::HELD_IN_PROCESS:
            // Taken by another context since the judgement: passed over all the same.
            return false;
        case ClaimOutcome::HELD_ON_HOST:
            PostNotification(notifier,
                             "ERROR: Connection Failed. %s with IP: %s is held by another program of this host%s%s\n",
                             PRODUCT_NAME, address, host.holder.empty() ? "" : ": ", host.holder.c_str());
            return false;
        case ClaimOutcome::CLAIMED:
            break;
    }
    if (host.tookOver) {
        PostNotification(notifier, "WARNING: %s with IP: %s is taken over from another program of this host%s%s\n",
                         PRODUCT_NAME, address, host.holder.empty() ? "" : ": ", host.holder.c_str());
    } else if (!host.locked) {
        PostNotification(notifier,
                         "WARNING: the host's lock of %s with IP: %s could not be taken: other programs of this host "
                         "are not kept from it\n",
                         PRODUCT_NAME, address);
    }
    return true;
}
}  // namespace

int EnumerateAdapters(platform::AdapterAddress* adapters) { return platform::ListAdapters(adapters, MAX_ADAPTERS); }

void SetControllerAddress(LinkRecord& link, std::uint32_t networkAddress) {
    link.controllerNetworkAddress = networkAddress;
    link.controllerAddress = FormatDottedAddress(networkAddress);
}

SearchTarget BroadcastTarget(const platform::AdapterAddress& adapter) {
    return SearchTarget{adapter, WithLastOctet255(adapter.address), false};
}

SearchOutcome SearchAdapter(LinkRecord& link, const SearchTarget& target, std::uint32_t filter,
                            std::uint8_t (&reply)[DEVICE_INFO_LENGTH], Notifier& notifier,
                            ExchangeHandOff& handOff) {
    const platform::AdapterAddress& adapter = target.adapter;
    const std::string adapterText = FormatDottedAddress(adapter.address);
    ReplaceEndpoint(link.commandEndpoint, adapterText.c_str());
    // The ports an earlier connection's commands went from stay barred.
    if (link.commandEndpoint->recentPorts.empty()) link.commandEndpoint->recentPorts = link.recentCommandPorts;
    const UdpEndpoint* endpoint = link.commandEndpoint.get();

    DiscoveryRequest discovery{};
    discovery.magic = DISCOVERY_MAGIC;
    discovery.code = CODE_DISCOVERY;
    std::uint8_t request[DISCOVERY_REQUEST_LENGTH] = {};
    Encode(discovery, request);
    SendDatagram(endpoint, target.destination, DISCOVERY_PORT, request, sizeof request);

    bool incompatibleSeen = false;
    for (int poll = 0; poll < link.waits.discoveryPolls; ++poll) {
        if (!IsOpen(endpoint) ||
            platform::WaitReadable(endpoint->socket, READY_CHECK_MICROSECONDS) != platform::Readiness::Ready) {
            PausePoll(endpoint, link.waits.discoveryPollMilliseconds, handOff);
            continue;
        }
        std::memset(reply, 0, sizeof reply);
        std::uint32_t source = 0;
        const long length = platform::ReceiveFrom(endpoint->socket, reply, sizeof reply, &source, nullptr);
        // The host's lock is keyed by the whole serial number, whatever the filter masks.
        const std::uint32_t serial = wire::LoadU32(reply, INFO_SERIAL);
        switch (JudgeDeviceInfo(link, adapter, filter, reply, length > 0 ? static_cast<std::size_t>(length) : 0,
                                source, notifier)) {
            case INFO_NOT_A_REPLY:
                PausePoll(endpoint, link.waits.discoveryPollMilliseconds, handOff);
                break;
            case INFO_INCOMPATIBLE:
                incompatibleSeen = true;
                break;
            case INFO_ACCEPTED:
                if (ClaimAccepted(link, serial, target.takeOver, notifier)) return SEARCH_ACCEPTED;
                break;
            case INFO_OTHER_SERIAL:
            case INFO_OTHER_NETWORK:
            case INFO_HELD_BY_ANOTHER:
                break;
        }
    }
    return incompatibleSeen ? SEARCH_INCOMPATIBLE : SEARCH_NOTHING_ACCEPTED;
}

DeviceInfoVerdict JudgeDeviceInfo(LinkRecord& link, const platform::AdapterAddress& adapter, std::uint32_t filter,
                                  std::uint8_t (&reply)[DEVICE_INFO_LENGTH], std::size_t length,
                                  std::uint32_t source, Notifier& notifier) {
    // A length beyond the buffer is cut to 32, so the view never reaches past reply.
    const wire::ConstBytes received(reply, length < sizeof reply ? length : sizeof reply);
    // A controller answers from the address it reports; anything else is not its reply.
    const ExpectedReply expected{CODE_DISCOVERY, wire::LoadNetworkAddress(received, INFO_CONTROLLER_ADDRESS),
                                 INFO_CONTROLLER_ADDRESS + 4};
    // A refusal ends here as well: only an acknowledgement of at least 8 + 4 = 12 bytes, enough to
    // contain the reported address, goes on.
    if (ClassifyReply(received, source, expected) != REPLY_ACKNOWLEDGED) return INFO_NOT_A_REPLY;
    const std::uint32_t serial = MaskedSerial(wire::LoadU32(reply, INFO_SERIAL), filter);
    // The masked serial is written back because OpenSession later reads it from reply. With filter
    // 0x001234, serial 0x05001234 becomes 0x001234 and matches; filter 0 also cuts to 24 bits but
    // accepts any serial.
    wire::StoreU32(reply, INFO_SERIAL, serial);
    if (filter != 0 && filter != serial) return INFO_OTHER_SERIAL;

    const std::uint32_t controller = expected.sender;
    // This only asks. The claim itself is taken by TryClaim in SearchAdapter, which can still fail
    // if another context gets there first.
    if (link.claims != nullptr && link.claims->HeldByAnother(&link, controller)) {
        PostNotification(notifier,
                         "ERROR: Connection Failed. %s with IP: %s is held by another context of this process\n",
                         PRODUCT_NAME, FormatDottedAddress(controller).c_str());
        return INFO_HELD_BY_ANOTHER;
    }
    // Set before the network check, whose message prints the text form.
    SetControllerAddress(link, controller);
    // Both sides are masked alike, so the controller must share every network bit of the adapter;
    // with a 24-bit mask the first three octets must be equal.
    if ((adapter.netmask & adapter.address) != (adapter.netmask & controller)) {
        PostNotification(notifier, "ERROR: Connection Failed. %s with IP: %s is on a different network.\n",
                         PRODUCT_NAME, link.controllerAddress.c_str());
        return INFO_OTHER_NETWORK;
    }
    link.adapterAddress = FormatDottedAddress(adapter.address);
    link.firmwareVersion = wire::LoadU16(reply, INFO_FIRMWARE);
    // Both conditions must hold: firmware 0x07FF passes with any FPGA, and 0x0800 passes with any
    // but 0x4710.
    if (link.firmwareVersion >= FIRST_FIRMWARE_NEEDING_NEW_FPGA && wire::LoadU16(reply, INFO_FPGA) == OLD_FPGA_VERSION) {
        PostNotification(notifier,
                         "ERROR: Connection failed. TRELK firmware version %04X must have the compatible FPGA version\n",
                         static_cast<unsigned>(link.firmwareVersion));
        return INFO_INCOMPATIBLE;
    }
    return INFO_ACCEPTED;
}

}  // namespace trelk
