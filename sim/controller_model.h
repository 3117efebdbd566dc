#pragma once
// The simulated controller's state and how it carries out each command: arm
// state, session, configuration records, outputs, the eight axes with their
// switches, and the status image it reports. Not thread-safe by itself: the
// Simulator serialises every call.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/link_watchdog.h"
#include "sim/motion.h"
#include "sim/protocol.h"
#include "sim/servo_loop.h"
#include "sim/simulator.h"

namespace trelk::sim {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

class ControllerModel {
public:
    ControllerModel(const Identity& identity, std::uint32_t ownAddress,
                    LinkWatchdog watchdog = LinkWatchdog{}, bool softLimitRefusal = false,
                    const ServoPlantParameters& servoPlant = {});

    struct Outcome {
        bool understood = true;       // false: wrong magic, unknown code, wrong length, bad index
        std::optional<Bytes> answer;  // what goes back to the sender, if anything
    };
    // Carries out one datagram that reached the controller on `localPort`.
    Outcome Handle(const Bytes& datagram, std::uint16_t localPort, Clock::time_point now);

    // Runs the motion model and the link watchdog up to `now`; every reader and
    // writer of axis state calls it first.
    void AdvanceTo(Clock::time_point now);
    Bytes StatusImage() const;

    // State set from outside (tests, the trelk-sim console).
    void SetArmed(bool armed);
    void ControllerDisarm(std::uint32_t statusFlagsToSet, std::uint32_t faultFlagsToSet);
    void SetStatusFlags(std::uint32_t set, std::uint32_t clear);
    void SetFaultFlags(std::uint32_t set, std::uint32_t clear);
    void SetDigitalInputs(std::uint32_t low, std::uint32_t high);
    void SetDigitalInput(int input, bool on);
    void SetBufferLevels(std::int32_t vectorLevel, std::int32_t bufferSize);
    void SetPosition(int axis, std::int32_t counts);
    void SetFollowError(int axis, std::int32_t counts);
    void SetHomeSwitch(int axis, bool active);
    void SetHomeSwitchPosition(int axis, std::int32_t counts, std::int32_t halfWidth);
    void SetHomeSwitchAfterTravel(int axis, std::int32_t counts);
    void SetLimitSwitch(int axis, bool low, bool active);
    void SetEStop(bool active);
    void SetEncoderCount(int channel, std::int32_t count);
    // Power off and on again (sim/controller_power.cpp).
    void PowerCycle();
    // Records `periods` servo periods of `axis` from the first one after its next accepted move.
    void RecordServoTrace(int axis, std::size_t periods);
    std::vector<ServoSample> ServoTrace() const { return trace_.samples; }

    std::uint32_t SessionId() const { return sessionId_; }
    std::uint32_t CyclePeriod() const { return cyclePeriod_; }
    // How long the armed controller waits for a status request before its drives go off.
    std::chrono::milliseconds WatchdogInterval() const { return watchdog_.Interval(cyclePeriod_); }
    bool Armed() const { return armed_; }
    bool EStop() const { return estop_; }
    std::uint16_t ArmParameter() const { return armParameter_; }
    std::uint32_t OutputsApplied() const { return outputs_; }
    float DacVolts() const { return dacVolts_; }
    Bytes AxisConfigRecord(int axis) const;
    Bytes PidConfigRecord(int axis) const;
    Bytes IoConfigRecord() const;
    std::int32_t Position(int axis) const;
    std::int32_t SequenceId(int axis) const;
    std::int32_t FollowError(int axis) const;
    // The profile runs, or a servo axis is not in position yet after it.
    bool Moving(int axis) const;
    // The axis drives a DAC with a servo filter that is not all zero (sim/servo_axes.cpp).
    bool ServoAxis(int axis) const;
    bool HomeFound(int axis) const;
    // The axis stands on a soft limit that its last move was stopped at.
    bool AtSoftLimit(int axis) const;
    bool LimitSwitch(int axis, bool low) const;
    std::uint32_t StatusFlags() const;
    std::uint32_t FaultFlags() const;
    std::uint32_t DigitalInputsLow() const { return inputsLow_; }
    std::uint32_t DigitalInputsHigh() const { return inputsHigh_; }

private:
    struct Axis {
        AxisMotion motion;
        HomeSwitch homeSwitch;
        bool limitLow = false;
        bool limitHigh = false;
        bool homeFound = false;
        std::int32_t followError = 0;
        std::int32_t sequenceId = 0;
        // The last move's target lay beyond a soft limit and was set on the limit.
        bool clampedAtSoftLimit = false;
        std::optional<Bytes> axisRecord;
        std::optional<Bytes> pidRecord;
        // A servo axis: the reported position is the load's, the profile is its command.
        std::optional<ServoLoop> servo;
    };
    struct TraceRecording {
        int axis = -1;
        std::size_t periods = 0;
        bool started = false;
        std::vector<ServoSample> samples;
    };

    Outcome HandleDiscovery(const Bytes& datagram) const;
    Outcome HandleCommand(const Bytes& datagram, std::uint32_t code);
    Outcome Arm(const Bytes& datagram);
    Outcome Session(const Bytes& datagram);
    Outcome Status(const Bytes& datagram);
    Outcome Move(const Bytes& datagram);
    Outcome Cancel(const Bytes& datagram, std::uint32_t code);
    Outcome Homing(const Bytes& datagram);
    Outcome HomeInPlace(const Bytes& datagram);
    Outcome Dac(const Bytes& datagram);
    Outcome ClearPosition(const Bytes& datagram, int axis);
    Outcome ClearEncoder(const Bytes& datagram, int channel);
    Outcome AxisConfig(const Bytes& datagram);
    Outcome PidConfig(const Bytes& datagram);
    Outcome IoConfig(const Bytes& datagram);

    void Disarm();
    void AdvanceMotionTo(Clock::time_point now);
    // Servo axes (sim/servo_axes.cpp).
    void ConfigureServo(int axis);
    bool ServoNeedsPeriods() const;
    // One servo period of one axis: its profile, then its servo loop.
    void StepAxis(int axis);
    void EngageServos();
    void RecordTraceSample(int axis);
    // The axis's position is now `counts` (a set position, home in place, clear): command
    // and load are taken there together, no motion.
    void RedefinePosition(Axis& state, double counts);
    // No status request for half the watchdog interval: brake, report the link timeout.
    void TripLinkWatchdog();
    double CountsPerUnit(int axis) const;
    std::int32_t SoftLimit(int axis, bool high) const;
    std::int32_t MaxFollowError(int axis) const;
    std::int32_t EncoderFeedback(int channel) const;
    std::int32_t EncoderCount(int channel) const;

    Identity identity_;
    std::uint32_t address_;
    bool softLimitRefusal_;  // refuse a move beyond a soft limit instead of stopping it there
    bool armed_ = false;
    bool estop_ = false;
    std::uint16_t armParameter_ = 0;
    std::uint32_t sessionId_ = 0;
    std::uint32_t cyclePeriod_ = 0;
    std::uint32_t outputs_ = 0;
    float dacVolts_ = 0;
    std::uint32_t explicitStatus_ = 0, latchedStatus_ = 0;
    std::uint32_t explicitFault_ = 0, latchedFault_ = 0;
    std::uint32_t inputsLow_ = 0, inputsHigh_ = 0;
    std::int32_t vectorLevel_ = 0, bufferSize_ = 0;
    std::array<Axis, protocol::AXES> axes_{};
    std::array<std::int32_t, protocol::ENCODER_CHANNELS> encoderBase_{};
    std::optional<Bytes> ioRecord_;
    std::optional<Clock::time_point> motionTime_;
    Clock::time_point now_{};  // the instant the state was last brought up to
    LinkWatchdog watchdog_;
    ServoPlantParameters servoPlant_;
    TraceRecording trace_;
};

// An acknowledgement (code | 0x40000000, error 0) or a refusal (code | 0x60000000, error code).
Bytes EncodeAck(std::uint32_t code);
Bytes EncodeRefusal(std::uint32_t code, std::uint32_t errorCode);

}  // namespace trelk::sim
