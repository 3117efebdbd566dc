#pragma once
// The discovery broadcast and the controller's device-information reply.
#include <cstddef>
#include <cstdint>

#include "base/link_record.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/wire_record.h"
#include "platform/adapters.h"

namespace trelk {

inline constexpr int MAX_ADAPTERS = 10;
inline constexpr std::size_t DISCOVERY_REQUEST_LENGTH = 12;
inline constexpr std::size_t DEVICE_INFO_LENGTH = 32;

// The discovery request: its own magic word, no packet header.
#define TRELK_DISCOVERY_REQUEST_FIELDS(FIELD, R) \
    FIELD(R, std::uint32_t, magic, , 0)          \
    FIELD(R, std::uint32_t, code, , 4)           \
    FIELD(R, std::uint8_t, reserved, [4], 8)

// The device-information reply. The controller's address is in network byte order;
// a reply may be short, so its fields are read at their offsets (below) where the
// reply holds them.
#define TRELK_DEVICE_INFO_FIELDS(FIELD, R)               \
    FIELD(R, std::uint32_t, unexamined, , 0)             \
    FIELD(R, std::uint32_t, code, , 4)                   \
    FIELD(R, std::uint8_t, controllerAddress, [4], 8)    \
    FIELD(R, std::uint16_t, firmware, , 12)              \
    FIELD(R, std::uint16_t, board, , 14)                 \
    FIELD(R, std::uint32_t, serial, , 16)                \
    FIELD(R, std::uint8_t, unnamed, [2], 20)             \
    FIELD(R, std::uint16_t, fpga, , 22)                  \
    FIELD(R, std::uint8_t, unnamedTail, [8], 24)

struct DiscoveryRequest {
    TRELK_DISCOVERY_REQUEST_FIELDS(TRELK_WIRE_MEMBER, DiscoveryRequest)
};
struct DeviceInfo {
    TRELK_DEVICE_INFO_FIELDS(TRELK_WIRE_MEMBER, DeviceInfo)
};
TRELK_WIRE_LAYOUT_CHECKS(TRELK_DISCOVERY_REQUEST_FIELDS, DiscoveryRequest, DISCOVERY_REQUEST_LENGTH)
TRELK_WIRE_LAYOUT_CHECKS(TRELK_DEVICE_INFO_FIELDS, DeviceInfo, DEVICE_INFO_LENGTH)

inline void Encode(const DiscoveryRequest& value, wire::Bytes bytes) {
    TRELK_DISCOVERY_REQUEST_FIELDS(TRELK_WIRE_PUT, DiscoveryRequest)
}

// The device-information reply's fields, at the offsets of its table.
inline constexpr std::size_t INFO_CONTROLLER_ADDRESS = offsetof(DeviceInfo, controllerAddress);
inline constexpr std::size_t INFO_FIRMWARE = offsetof(DeviceInfo, firmware);
inline constexpr std::size_t INFO_BOARD = offsetof(DeviceInfo, board);
inline constexpr std::size_t INFO_SERIAL = offsetof(DeviceInfo, serial);
inline constexpr std::size_t INFO_FPGA = offsetof(DeviceInfo, fpga);

// Firmware 0x0800 and later must not run with this FPGA.
inline constexpr std::uint16_t FIRST_FIRMWARE_NEEDING_NEW_FPGA = 0x0800;
inline constexpr std::uint16_t OLD_FPGA_VERSION = 0x4710;

int EnumerateAdapters(platform::AdapterAddress* adapters);

enum SearchOutcome : int { SEARCH_NOTHING_ACCEPTED, SEARCH_INCOMPATIBLE, SEARCH_ACCEPTED };

// Where one search sends its discovery request and whom it may take.
struct SearchTarget {
    // The local address the request leaves from, and the netmask of the test that the
    // controller sits on its network (0 when the caller named the controller's address:
    // the routing reaches it, wherever it sits).
    platform::AdapterAddress adapter{};
    // The adapter's broadcast address, a directed broadcast or a controller's own address.
    std::uint32_t destination = 0;
    // A controller another program of this host holds is taken all the same.
    bool takeOver = false;
};

// The search of one adapter's network as the plain connect makes it: the broadcast
// to the adapter's address with its last octet 255, the same-network test by its netmask.
SearchTarget BroadcastTarget(const platform::AdapterAddress& adapter);

// Sends the discovery request to the target from a new command endpoint and polls
// for replies. On SEARCH_ACCEPTED, reply holds the accepted device information
// (serial masked as compared) and the link carries the controller's address,
// adapterAddress and firmwareVersion, and holds the controller's claim: a
// controller another link of the process holds is passed over, as if it had not
// answered, and so is one another program of this host holds unless the target
// takes it over, each with a notification that says so. The polls let the
// exchange path run.
SearchOutcome SearchAdapter(LinkRecord& link, const SearchTarget& target, std::uint32_t filter,
                            std::uint8_t (&reply)[DEVICE_INFO_LENGTH], Notifier& notifier,
                            ExchangeHandOff& handOff);

// What one datagram received during a search is to it.
enum DeviceInfoVerdict : int {
    INFO_NOT_A_REPLY,    // not a device-information reply from the address it reports
    INFO_OTHER_SERIAL,   // a controller the serial filter does not pick
    INFO_HELD_BY_ANOTHER,  // a controller another context of the process holds (posted)
    INFO_OTHER_NETWORK,  // a controller outside the adapter's network (posted)
    INFO_INCOMPATIBLE,   // firmware and FPGA that must not run together (posted)
    INFO_ACCEPTED,
};

// Judges the first length bytes of reply, received from source on adapter. It masks
// the serial in reply as compared; from a picked controller on, the link carries its
// address, and from one on the adapter's network on, adapterAddress and firmwareVersion.
// What it posts goes to notifier.
DeviceInfoVerdict JudgeDeviceInfo(LinkRecord& link, const platform::AdapterAddress& adapter, std::uint32_t filter,
                                  std::uint8_t (&reply)[DEVICE_INFO_LENGTH], std::size_t length,
                                  std::uint32_t source, Notifier& notifier);

// Sets the controller's address, as text and as the binary value, together.
void SetControllerAddress(LinkRecord& link, std::uint32_t networkAddress);

}  // namespace trelk
