#pragma once
// A library connected to a simulated controller on loopback, inside the test's
// private network.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "platform/udp_socket.h"
#include "sim/simulator.h"
#include "sim/wire.h"
#include "tests/support/default_context.h"
#include "tests/support/notification_reader.h"
#include "tests/support/wire_image.h"

namespace trelk::test {

// Datagram fields as the controller reads them: little-endian, whatever the host.
inline std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return sim::wire::LoadU32(bytes, offset);
}

inline std::uint16_t Half(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return sim::wire::LoadU16(bytes, offset);
}

inline float Float(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return sim::wire::LoadF32(bytes, offset);
}

// A configuration in memory whose every record differs, as a load would leave it.
inline void FillConfiguration(ControllerState& state) {
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        auto* axisBytes = reinterpret_cast<std::uint8_t*>(&state.config.axisConfig[axis]);
        auto* pidBytes = reinterpret_cast<std::uint8_t*>(&state.config.pidConfig[axis]);
        for (std::size_t i = 0; i < sizeof(AxisConfig); ++i) axisBytes[i] = static_cast<std::uint8_t>(axis * 16 + i);
        for (std::size_t i = 0; i < sizeof(PidConfig); ++i) pidBytes[i] = static_cast<std::uint8_t>(200 - axis - i);
        state.config.axisConfig[axis].CountsPerUnit = 100.0f * static_cast<float>(axis + 1);
        state.config.axisConfig[axis].HomeSensorInput = NO_SENSOR;
        state.config.axisConfig[axis].SoftLimitHi = 0x7FFFFFFF;
        state.config.axisConfig[axis].SoftLimitLo = static_cast<std::int32_t>(0x80000000u);
    }
    auto* ioBytes = reinterpret_cast<std::uint8_t*>(&state.config.ioConfig);
    for (std::size_t i = 8; i < 140; ++i) ioBytes[i] = static_cast<std::uint8_t>(i * 3);
    state.config.configLoaded = true;
}

class LinkTest : public testing::Test {
protected:
    void SetUp() override {
        zelAPIInitialize();
        FillConfiguration(State());
        DrainNotifications();
    }
    void TearDown() override {
        zelAPIInitialize();
        if (simulator) simulator->Stop();
    }

    sim::Simulator& StartSimulator(sim::Options options = {}) {
        simulator = std::make_unique<sim::Simulator>(options);
        EXPECT_TRUE(simulator->Start());
        return *simulator;
    }

    // Connects; the status stays as the connection left it (all zero) until an exchange.
    void Connect(const char* filter = "") {
        ASSERT_EQ(zelAPIConnect(filter, 10, 2000), RESULT_OK) << JoinedNotifications();
        DrainNotifications();
        simulator->ClearReceived();
    }

    // Runs the data exchange, as a cyclic caller would, until done() holds (or two
    // seconds pass). Returns the first result other than RESULT_OK, else RESULT_OK.
    int32_t ExchangeUntil(const std::function<bool()>& done) {
        int32_t first = RESULT_OK;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            const int32_t result = zelCmdDataExchange();
            if (first == RESULT_OK) first = result;
            if (done() || !State().link.online) return first;
            platform::WaitReadable(State().link.cyclicEndpoint->socket, 5000);
        }
        ADD_FAILURE() << "the committed status never reached the expected state";
        return first;
    }

    void Arm() {
        ASSERT_EQ(zelCmdArm(7), RESULT_OK) << JoinedNotifications();
        ExchangeUntil([] { return State().status.image.armed != 0; });
        DrainNotifications();
        simulator->ClearReceived();
    }

    // What the controller received apart from status requests, which a cyclic
    // exchange may still have in flight.
    std::vector<sim::Datagram> ReceivedCommands() const {
        std::vector<sim::Datagram> commands;
        for (sim::Datagram& d : simulator->Received())
            if (d.code() != 0xA033) commands.push_back(std::move(d));
        return commands;
    }

    static std::string JoinedNotifications() {
        std::string all;
        for (const std::string& text : DrainNotifications()) all += "\n  " + text;
        return all;
    }

    std::unique_ptr<sim::Simulator> simulator;
};

}  // namespace trelk::test
