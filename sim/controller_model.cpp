// State of the simulated controller and the status image it reports.
#include "sim/controller_model.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "sim/wire.h"

namespace trelk::sim {

namespace {
bool ValidAxis(int axis) { return axis >= 0 && axis < protocol::AXES; }
bool ValidChannel(int channel) { return channel >= 0 && channel < protocol::ENCODER_CHANNELS; }

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and holds values at the ends of the
// 32-bit range, because converting a double beyond it is undefined.
std::int32_t ToCounts(double position) {
    const double rounded = std::round(position);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

constexpr std::chrono::microseconds MOTION_STEP{static_cast<long>(MOTION_STEP_SECONDS * 1e6)};
}  // namespace

Bytes EncodeAck(std::uint32_t code) {
    Bytes reply(protocol::ack::SIZE, 0);
    wire::StoreU32(reply, protocol::MAGIC_OFFSET, protocol::PACKET_MAGIC);
    wire::StoreU32(reply, protocol::CODE_OFFSET, code | protocol::ACK_FLAG);
    wire::StoreU32(reply, protocol::ack::ERROR_CODE, 0);
    return reply;
}

Bytes EncodeRefusal(std::uint32_t code, std::uint32_t errorCode) {
    Bytes reply(protocol::ack::SIZE, 0);
    wire::StoreU32(reply, protocol::MAGIC_OFFSET, protocol::PACKET_MAGIC);
    wire::StoreU32(reply, protocol::CODE_OFFSET, code | protocol::REFUSED_FLAGS);
    wire::StoreU32(reply, protocol::ack::ERROR_CODE, errorCode);
    return reply;
}

ControllerModel::ControllerModel(const Identity& identity, std::uint32_t ownAddress,
                                 LinkWatchdog watchdog, bool softLimitRefusal, const ServoPlantParameters& servoPlant)
    : identity_(identity),
      address_(ownAddress),
      softLimitRefusal_(softLimitRefusal),
      watchdog_(watchdog),
      servoPlant_(servoPlant) {}

// Both instants can be overdue in one late call. The trip is handled first, so the axes brake from
// the trip on and the disarm halts them wherever the braking had brought them by then.
void ControllerModel::AdvanceTo(Clock::time_point now) {
    // The watchdog acts at its own instants, whenever the state is looked at: the
    // motion is run up to each of them first, so that it brakes from where it was.
    if (const auto trip = watchdog_.TakeTripDue(now)) {
        AdvanceMotionTo(*trip);
        TripLinkWatchdog();
    }
    if (const auto off = watchdog_.TakeDisarmDue(now)) {
        AdvanceMotionTo(*off);
        ControllerDisarm(protocol::status_flag::LINK_TIMEOUT, 0);
    }
    AdvanceMotionTo(now);
    // Kept for SetArmed, which takes no time of its own and feeds the watchdog with this instant.
    now_ = now;
}

// The controller stays armed here: the axes brake along their profiles, and only the later disarm
// instant takes the drives off.
void ControllerModel::TripLinkWatchdog() {
    latchedStatus_ |= protocol::status_flag::LINK_TIMEOUT;
    for (Axis& axis : axes_) axis.motion.Stop();
}

void ControllerModel::AdvanceMotionTo(Clock::time_point now) {
    bool anyInMotion = ServoNeedsPeriods();
    for (const Axis& axis : axes_) anyInMotion = anyInMotion || axis.motion.InMotion();
    // With nothing moving, the time base jumps to the present. Otherwise the next move would be
    // stepped through the idle time before it and appear to have run already.
    if (!motionTime_ || !anyInMotion) {
        motionTime_ = now;
        return;
    }
    // Fixed steps of simulated time: the same commands give the same motion however
    // late the state is looked at.
    while (*motionTime_ + MOTION_STEP <= now) {
        for (int axis = 0; axis < protocol::AXES; ++axis) StepAxis(axis);
        *motionTime_ += MOTION_STEP;
    }
}

// Leaves the latched flags alone, so the reason for a disarm can still be read afterwards. Unlike
// the braking on a link timeout, Halt ends the profile at once.
void ControllerModel::Disarm() {
    armed_ = false;
    watchdog_.Disengage();
    // Drives off: every axis stands where it is (a servo axis's load coasts to a stop).
    for (Axis& axis : axes_) {
        axis.motion.Halt();
        if (axis.servo) axis.servo->Release();
    }
}

// Uses the time of the last AdvanceTo, so that has to be called first. Arming clears the latched
// flags, while those set through SetStatusFlags and SetFaultFlags stay.
void ControllerModel::SetArmed(bool armed) {
    if (!armed) {
        Disarm();
        return;
    }
    // Only the change from disarmed to armed engages the servos; arming again while armed leaves
    // running loops as they are.
    if (!armed_) EngageServos();
    armed_ = true;
    latchedStatus_ = 0;
    latchedFault_ = 0;
    // A fresh arm is a host showing itself: a link timeout in progress is over.
    watchdog_.Disengage();
    // Without a session the watchdog stays disengaged, so an armed controller is then not timed
    // here.
    if (sessionId_ != 0) watchdog_.Feed(now_, cyclePeriod_);
}

// Latches the cause as well as disarming, so status images go on showing it once the condition
// itself has passed, until SetArmed(true) clears it.
void ControllerModel::ControllerDisarm(std::uint32_t statusFlagsToSet, std::uint32_t faultFlagsToSet) {
    latchedStatus_ |= statusFlagsToSet;
    latchedFault_ |= faultFlagsToSet;
    Disarm();
}

void ControllerModel::SetStatusFlags(std::uint32_t set, std::uint32_t clear) {
    // Clearing comes before setting, so a bit named in both ends up set: 0110 with clear 0011 and
    // set 0001 becomes 0101. A latched flag is kept apart and cannot be cleared this way.
    explicitStatus_ = (explicitStatus_ & ~clear) | set;
}

void ControllerModel::SetFaultFlags(std::uint32_t set, std::uint32_t clear) {
    explicitFault_ = (explicitFault_ & ~clear) | set;
}

void ControllerModel::SetDigitalInputs(std::uint32_t low, std::uint32_t high) {
    inputsLow_ = low;
    inputsHigh_ = high;
}

// Inputs 0 to 31 lie in the low word and 32 to 63 in the high one, so input 37 is bit 5 of the
// high word. Other numbers are ignored.
void ControllerModel::SetDigitalInput(int input, bool on) {
    if (input < 0 || input >= 64) return;
    std::uint32_t& word = input < 32 ? inputsLow_ : inputsHigh_;
    const std::uint32_t bit = 1u << (input % 32);
    word = on ? (word | bit) : (word & ~bit);
}

void ControllerModel::SetBufferLevels(std::int32_t vectorLevel, std::int32_t bufferSize) {
    vectorLevel_ = vectorLevel;
    bufferSize_ = bufferSize;
}

void ControllerModel::SetPosition(int axis, std::int32_t counts) {
    if (!ValidAxis(axis)) return;
    Axis& state = axes_[static_cast<std::size_t>(axis)];
    RedefinePosition(state, counts);
    // The axis no longer stands where its last move was stopped, so AtSoftLimit must not go on
    // reporting it.
    state.clampedAtSoftLimit = false;
}

// The stored value is what FollowError reports for an axis without a servo loop; a servo axis
// reports the error of its loop instead.
void ControllerModel::SetFollowError(int axis, std::int32_t counts) {
    if (!ValidAxis(axis)) return;
    axes_[static_cast<std::size_t>(axis)].followError = counts;
    // A following error beyond the downloaded limit trips the servo loop.
    const std::int32_t limit = MaxFollowError(axis);
    // The value is widened first, as the magnitude of the lowest 32-bit number does not fit in 32
    // bits. With a limit of 500, -501 trips and 500 does not; a limit of zero or less, or no axis
    // record, turns the check off.
    if (armed_ && limit > 0 && std::llabs(static_cast<long long>(counts)) > limit)
        ControllerDisarm(protocol::status_flag::FOLLOW_ERROR_AXIS0 << axis, 0);
}

void ControllerModel::SetHomeSwitch(int axis, bool active) {
    if (ValidAxis(axis)) axes_[static_cast<std::size_t>(axis)].homeSwitch.forcedActive = active;
}

void ControllerModel::SetHomeSwitchPosition(int axis, std::int32_t counts, std::int32_t halfWidth) {
    if (!ValidAxis(axis)) return;
    HomeSwitch& homeSwitch = axes_[static_cast<std::size_t>(axis)].homeSwitch;
    homeSwitch.placed = true;
    homeSwitch.center = counts;
    // The sign of the width is dropped, after conversion to double so that the lowest 32-bit value
    // cannot overflow.
    homeSwitch.halfWidth = std::fabs(static_cast<double>(halfWidth));
}

void ControllerModel::SetHomeSwitchAfterTravel(int axis, std::int32_t counts) {
    if (ValidAxis(axis)) axes_[static_cast<std::size_t>(axis)].homeSwitch.travelToSwitch = std::fabs(static_cast<double>(counts));
}

void ControllerModel::SetLimitSwitch(int axis, bool low, bool active) {
    if (!ValidAxis(axis)) return;
    Axis& state = axes_[static_cast<std::size_t>(axis)];
    (low ? state.limitLow : state.limitHigh) = active;
    // Running into an active limit switch stops the machine: the controller disarms.
    const bool towards = state.motion.Direction() == (low ? -1 : 1);
    if (active && armed_ && towards) {
        const std::uint32_t bit = low ? protocol::fault_flag::LIMIT_LOW_MOTOR0 : protocol::fault_flag::LIMIT_HIGH_MOTOR0;
        // The latched bit outlives the switch: FaultFlags still shows it after the switch is
        // released.
        ControllerDisarm(0, bit << axis);
    }
}

void ControllerModel::SetEStop(bool active) {
    estop_ = active;
    // Releasing the stop later clears only the live state. The latched flag remains, and the
    // controller stays disarmed until it is armed again.
    if (active && armed_) ControllerDisarm(protocol::status_flag::ESTOP, 0);
}

void ControllerModel::SetEncoderCount(int channel, std::int32_t count) {
    if (!ValidChannel(channel)) return;
    // Stores the offset that makes EncoderCount return the given count now and still follow the
    // axes: with feedback at 300, a count of 1000 stores 700, and 50 more counts of travel read
    // 1050. The unsigned arithmetic wraps where signed would overflow.
    encoderBase_[static_cast<std::size_t>(channel)] =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(count) - static_cast<std::uint32_t>(EncoderFeedback(channel)));
}

// An invalid axis and an axis without a downloaded record both give an empty result, so a caller
// cannot tell them apart.
Bytes ControllerModel::AxisConfigRecord(int axis) const {
    if (!ValidAxis(axis)) return {};
    return axes_[static_cast<std::size_t>(axis)].axisRecord.value_or(Bytes{});
}

Bytes ControllerModel::PidConfigRecord(int axis) const {
    if (!ValidAxis(axis)) return {};
    return axes_[static_cast<std::size_t>(axis)].pidRecord.value_or(Bytes{});
}

Bytes ControllerModel::IoConfigRecord() const { return ioRecord_.value_or(Bytes{}); }

std::int32_t ControllerModel::Position(int axis) const {
    if (!ValidAxis(axis)) return 0;
    const Axis& state = axes_[static_cast<std::size_t>(axis)];
    // A servo axis reports where its load is, which can differ from the commanded position of the
    // profile.
    return state.servo ? state.servo->EncoderCounts() : ToCounts(state.motion.Position());
}

std::int32_t ControllerModel::SequenceId(int axis) const {
    return ValidAxis(axis) ? axes_[static_cast<std::size_t>(axis)].sequenceId : 0;
}

std::int32_t ControllerModel::FollowError(int axis) const {
    if (!ValidAxis(axis)) return 0;
    const Axis& state = axes_[static_cast<std::size_t>(axis)];
    return state.servo ? ToCounts(state.servo->FollowError()) : state.followError;
}

bool ControllerModel::Moving(int axis) const {
    if (!ValidAxis(axis)) return false;
    const Axis& state = axes_[static_cast<std::size_t>(axis)];
    return state.motion.InMotion() || (state.servo && state.servo->Settling());
}

bool ControllerModel::HomeFound(int axis) const {
    return ValidAxis(axis) && axes_[static_cast<std::size_t>(axis)].homeFound;
}

bool ControllerModel::AtSoftLimit(int axis) const {
    if (!ValidAxis(axis)) return false;
    const Axis& state = axes_[static_cast<std::size_t>(axis)];
    // Stays false while the move is still running, and also when the motion ended short of its
    // target. The positions are compared exactly, without a tolerance.
    return state.clampedAtSoftLimit && !state.motion.InMotion() && state.motion.Position() == state.motion.Target();
}

bool ControllerModel::LimitSwitch(int axis, bool low) const {
    if (!ValidAxis(axis)) return false;
    const Axis& state = axes_[static_cast<std::size_t>(axis)];
    return low ? state.limitLow : state.limitHigh;
}

// Indexes the axis without a check, as SoftLimit and MaxFollowError do, so callers must pass a
// valid one. A missing record or a scale that is not finite also gives 1.
double ControllerModel::CountsPerUnit(int axis) const {
    const Axis& state = axes_[static_cast<std::size_t>(axis)];
    if (!state.axisRecord) return 1.0;
    const float countsPerUnit = wire::LoadF32(*state.axisRecord, protocol::axis_record::COUNTS_PER_UNIT);
    // An unset scale counts as one count per unit, as the host treats it.
    return countsPerUnit == 0.0f || !std::isfinite(countsPerUnit) ? 1.0 : static_cast<double>(countsPerUnit);
}

std::int32_t ControllerModel::SoftLimit(int axis, bool high) const {
    const Axis& state = axes_[static_cast<std::size_t>(axis)];
    // Without a record the limits are the ends of the 32-bit range, so no 32-bit target lies
    // beyond them.
    if (!state.axisRecord)
        return high ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
    return wire::LoadI32(*state.axisRecord, high ? protocol::axis_record::SOFT_LIMIT_HI : protocol::axis_record::SOFT_LIMIT_LO);
}

std::int32_t ControllerModel::MaxFollowError(int axis) const {
    const Axis& state = axes_[static_cast<std::size_t>(axis)];
    // The 0 for a missing record is read by SetFollowError as no limit.
    return state.axisRecord ? wire::LoadI32(*state.axisRecord, protocol::axis_record::MAX_ERROR_F) : 0;
}

// Counts that the axes using `channel` as their encoder feedback put on it.
std::int32_t ControllerModel::EncoderFeedback(int channel) const {
    // Several axes may share a channel and their positions add up: 100 and -30 give 70. The sum is
    // unsigned so that it wraps like a counter.
    std::uint32_t sum = 0;
    for (int axis = 0; axis < protocol::AXES; ++axis) {
        const Axis& state = axes_[static_cast<std::size_t>(axis)];
        if (!state.axisRecord) continue;
        if (wire::LoadI32(*state.axisRecord, protocol::axis_record::FEEDBACK_SOURCE) != protocol::axis_record::FEEDBACK_ENCODER)
            continue;
        if (wire::LoadI32(*state.axisRecord, protocol::axis_record::FEEDBACK_INDEX) != channel) continue;
        sum += static_cast<std::uint32_t>(Position(axis));
    }
    return static_cast<std::int32_t>(sum);
}

// The channel must be valid. The stored base is added to the live feedback, so the count moves
// with the axes without being updated on each step.
std::int32_t ControllerModel::EncoderCount(int channel) const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(encoderBase_[static_cast<std::size_t>(channel)]) +
                                     static_cast<std::uint32_t>(EncoderFeedback(channel)));
}

std::uint32_t ControllerModel::StatusFlags() const {
    // Three sources are merged: flags set from outside, causes latched by a disarm or link
    // timeout, and below them conditions worked out afresh at each call.
    std::uint32_t flags = explicitStatus_ | latchedStatus_;
    if (estop_) flags |= protocol::status_flag::ESTOP;
    for (int axis = 0; axis < protocol::AXES; ++axis) {
        if (Moving(axis)) flags |= protocol::status_flag::MOTION_AXIS0 << axis;
        if (AtSoftLimit(axis)) flags |= protocol::status_flag::SOFT_LIMIT_AXIS0 << axis;
    }
    return flags;
}

std::uint32_t ControllerModel::FaultFlags() const {
    std::uint32_t flags = explicitFault_ | latchedFault_;
    for (int axis = 0; axis < protocol::AXES; ++axis) {
        // The live switch state is shown whether or not it caused a disarm; the latched bit for
        // the same motor may be set as well.
        if (LimitSwitch(axis, true)) flags |= protocol::fault_flag::LIMIT_LOW_MOTOR0 << axis;
        if (LimitSwitch(axis, false)) flags |= protocol::fault_flag::LIMIT_HIGH_MOTOR0 << axis;
    }
    return flags;
}

// Reports the state as it stands and does not advance time, so AdvanceTo must have run for the
// moment being reported.
Bytes ControllerModel::StatusImage() const {
    namespace layout = protocol::status_reply;
    // Starts zeroed, so bytes that no field below writes go out as zero.
    Bytes image(layout::SIZE, 0);
    wire::StoreU32(image, protocol::MAGIC_OFFSET, protocol::PACKET_MAGIC);
    wire::StoreU32(image, protocol::CODE_OFFSET, layout::REPLY_CODE);
    wire::StoreU16(image, layout::ARMED, armed_ ? 1 : 0);
    std::uint16_t homeFlags = 0;
    for (int axis = 0; axis < protocol::AXES; ++axis) {
        // Per-axis fields are arrays of four-byte values, so axis 3 sits 12 bytes into each.
        const std::size_t slot = static_cast<std::size_t>(axis) * 4;
        const Axis& state = axes_[static_cast<std::size_t>(axis)];
        wire::StoreI32(image, layout::SEQUENCE_ID + slot, state.sequenceId);
        wire::StoreI32(image, layout::POSITION + slot, Position(axis));
        wire::StoreI32(image, layout::FOLLOW_ERROR + slot, FollowError(axis));
        if (state.homeFound) homeFlags |= static_cast<std::uint16_t>(protocol::HOME_FOUND_AXIS0 << axis);
        // The low byte shows the home switches themselves.
        if (state.homeSwitch.ActiveAt(state.motion.Position())) homeFlags |= static_cast<std::uint16_t>(1u << axis);
    }
    for (int channel = 0; channel < protocol::ENCODER_CHANNELS; ++channel)
        wire::StoreI32(image, layout::ENCODER_COUNT + static_cast<std::size_t>(channel) * 4, EncoderCount(channel));
    wire::StoreU32(image, layout::INPUTS_LOW, inputsLow_);
    wire::StoreU32(image, layout::INPUTS_HIGH, inputsHigh_);
    wire::StoreU32(image, layout::OUTPUTS, outputs_);
    wire::StoreU32(image, layout::SESSION_ID, sessionId_);
    wire::StoreI32(image, layout::VECTOR_LEVEL, vectorLevel_);
    wire::StoreI32(image, layout::BUFFER_SIZE, bufferSize_);
    wire::StoreU32(image, layout::STATUS_FLAGS, StatusFlags());
    wire::StoreU32(image, layout::FAULT_FLAGS, FaultFlags());
    wire::StoreU16(image, layout::HOME_FLAGS, homeFlags);
    return image;
}

}  // namespace trelk::sim
