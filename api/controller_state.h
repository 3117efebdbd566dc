#pragma once
// The library's one record of the controller it talks to.
#include <cstdint>
#include <memory>
#include <string>

#include "config/config_records.h"
#include "link/protocol.h"
#include "link/status_layout.h"
#include "link/udp_endpoint.h"

namespace trelk {

inline constexpr int AXIS_COUNT = 8;
inline constexpr int ENCODER_CHANNEL_COUNT = 16;
inline constexpr std::int32_t DEFAULT_MOVING_THRESHOLD = 4;

struct ControllerState {
    AxisConfig axisConfig[AXIS_COUNT]{};
    PidConfig pidConfig[AXIS_COUNT]{};
    IoConfig ioConfig{};
    std::uint8_t requestBuffer[MAX_REPLY_LENGTH]{};
    std::uint8_t receiveBuffer[MAX_REPLY_LENGTH]{};
    StatusImage status{};
    std::unique_ptr<UdpEndpoint> commandEndpoint;
    std::unique_ptr<UdpEndpoint> cyclicEndpoint;
    bool online = false;
    bool configLoaded = false;
    std::uint16_t movingBits = 0;
    std::int32_t movingThreshold[AXIS_COUNT]{4, 4, 4, 4, 4, 4, 4, 4};
    bool useIndexPulse[AXIS_COUNT]{};
    std::string controllerAddress = "0.0.0.0";
    std::string adapterAddress = "0.0.0.0";
    std::uint16_t firmwareVersion = 0;
    std::uint32_t serialNumber = 0;
    std::uint16_t cyclePeriod = 0;
    std::uint16_t linkTimeout = 0;
    float analogSpindleScale = 0.0f;
    std::uint32_t sessionId = 0;
    std::uint32_t digitalOutputMask = 0;
    bool disarmRequested = false;

    // Kept beside the record: they survive a reset as the clock needs them.
    double counterFrequency = 0.0;
    std::uint32_t lastReplyTime = 0;
};

// The one state of the library, built at load, destroyed at unload.
ControllerState& State();

// Releases both endpoints (nothing is sent) and puts every member back to its
// default; counterFrequency is kept, lastReplyTime cleared.
void ResetControllerState(ControllerState& state);

}  // namespace trelk
