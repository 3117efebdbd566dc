#pragma once
// The discovery broadcast and the controller's device-information reply.
#include <cstddef>
#include <cstdint>

#include "platform/adapters.h"

namespace trelk {

struct ControllerState;

inline constexpr int MAX_ADAPTERS = 10;
inline constexpr int DISCOVERY_POLLS = 10;
inline constexpr unsigned DISCOVERY_POLL_MS = 10;
inline constexpr std::size_t DISCOVERY_REQUEST_LENGTH = 12;
inline constexpr std::size_t DEVICE_INFO_LENGTH = 32;

// Device-information reply offsets.
inline constexpr std::size_t INFO_CONTROLLER_ADDRESS = 8;
inline constexpr std::size_t INFO_FIRMWARE = 12;
inline constexpr std::size_t INFO_BOARD = 14;
inline constexpr std::size_t INFO_SERIAL = 16;
inline constexpr std::size_t INFO_FPGA = 22;

// Firmware 0x0800 and later must not run with this FPGA.
inline constexpr std::uint16_t FIRST_FIRMWARE_NEEDING_NEW_FPGA = 0x0800;
inline constexpr std::uint16_t OLD_FPGA_VERSION = 0x4710;

int EnumerateAdapters(platform::AdapterAddress* adapters);

enum class SearchOutcome { NothingAccepted, Incompatible, Accepted };

// Broadcasts on one adapter and polls for replies. On Accepted, reply holds the
// accepted device information (serial masked as compared) and the state carries
// controllerAddress, adapterAddress and firmwareVersion.
SearchOutcome SearchAdapter(ControllerState& state, const platform::AdapterAddress& adapter, std::uint32_t filter,
                            std::uint8_t (&reply)[DEVICE_INFO_LENGTH]);

}  // namespace trelk
