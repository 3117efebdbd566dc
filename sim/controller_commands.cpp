// How the simulated controller carries out each datagram it receives.
#include <algorithm>
#include <cmath>

#include "sim/controller_model.h"
#include "sim/error_codes.h"
#include "sim/wire.h"

namespace trelk::sim {

namespace {
using Outcome = ControllerModel::Outcome;

// The first value says that the datagram was understood, the second holds the reply, if there is
// one.
Outcome Acknowledge(std::uint32_t code) { return {true, EncodeAck(code)}; }
// A refusal still counts as understood; it names the command along with the error.
Outcome Refuse(std::uint32_t code, std::uint32_t errorCode) { return {true, EncodeRefusal(code, errorCode)}; }
// A datagram the controller does not understand gets no answer.
Outcome NotUnderstood() { return {false, std::nullopt}; }
// Carried out (or deliberately left alone) without an answer.
Outcome Silent() { return {true, std::nullopt}; }

// The finite test is there for infinity, which is greater than zero; a value that is not a number
// would fail the comparison anyway.
bool Positive(float value) { return std::isfinite(value) && value > 0.0f; }
}  // namespace

// The model is brought up to the time of arrival first, so the command is judged against the
// present state and not that of the last event. The header length is checked before the magic and
// the code are read. The receiving port decides which magic is valid, so a motion command sent to
// the discovery port is ignored, and so is a discovery request sent elsewhere.
Outcome ControllerModel::Handle(const Bytes& datagram, std::uint16_t localPort, Clock::time_point now) {
    AdvanceTo(now);
    if (datagram.size() < protocol::HEADER_SIZE) return NotUnderstood();
    const std::uint32_t magic = wire::LoadU32(datagram, protocol::MAGIC_OFFSET);
    const std::uint32_t code = wire::LoadU32(datagram, protocol::CODE_OFFSET);
    if (localPort == protocol::DISCOVERY_PORT) {
        if (magic != protocol::DISCOVERY_MAGIC || code != protocol::code::DISCOVERY) return NotUnderstood();
        return HandleDiscovery(datagram);
    }
    if (magic != protocol::PACKET_MAGIC) return NotUnderstood();
    return HandleCommand(datagram, code);
}

Outcome ControllerModel::HandleDiscovery(const Bytes& datagram) const {
    namespace layout = protocol::discovery_reply;
    if (datagram.size() != protocol::discovery_request::SIZE) return NotUnderstood();
    // Filled with zeros, so bytes that no field below covers go out as 0.
    Bytes reply(layout::SIZE, 0);
    wire::StoreU32(reply, protocol::MAGIC_OFFSET, protocol::DISCOVERY_MAGIC);
    wire::StoreU32(reply, protocol::CODE_OFFSET, layout::REPLY_CODE);
    wire::StoreNetworkAddress(reply, layout::ADDRESS, address_);
    wire::StoreU16(reply, layout::FIRMWARE, identity_.firmware);
    wire::StoreU16(reply, layout::BOARD, identity_.board);
    wire::StoreU32(reply, layout::SERIAL, identity_.serial);
    wire::StoreU16(reply, layout::FPGA, identity_.fpga);
    return {true, std::move(reply)};
}

Outcome ControllerModel::HandleCommand(const Bytes& datagram, std::uint32_t code) {
    namespace c = protocol::code;
    switch (code) {
    case c::ARM: return Arm(datagram);
    case c::SESSION: return Session(datagram);
    case c::STATUS: return Status(datagram);
    case c::MOVE: return Move(datagram);
    case c::CANCEL:
    case c::CANCEL_OPTION: return Cancel(datagram, code);
    case c::HOMING: return Homing(datagram);
    case c::HOME_IN_PLACE: return HomeInPlace(datagram);
    case c::DAC: return Dac(datagram);
    case c::AXIS_CONFIG: return AxisConfig(datagram);
    case c::PID_CONFIG: return PidConfig(datagram);
    case c::IO_CONFIG: return IoConfig(datagram);
    default: break;
    }
    // These commands carry their axis in the code itself: CLEAR_POSITION + 2 clears axis 2. The
    // encoder channels below work the same way, with their own count.
    if (code >= c::CLEAR_POSITION && code < c::CLEAR_POSITION + protocol::AXES)
        return ClearPosition(datagram, static_cast<int>(code - c::CLEAR_POSITION));
    if (code >= c::CLEAR_ENCODER && code < c::CLEAR_ENCODER + protocol::ENCODER_CHANNELS)
        return ClearEncoder(datagram, static_cast<int>(code - c::CLEAR_ENCODER));
    return NotUnderstood();
}

Outcome ControllerModel::Arm(const Bytes& datagram) {
    namespace layout = protocol::arm_request;
    const std::uint32_t code = protocol::code::ARM;
    if (datagram.size() != layout::SIZE) return Refuse(code, error::BAD_LENGTH);
    const std::uint16_t word = wire::LoadU16(datagram, layout::ARM);
    // Disarming comes before the session and E-stop tests, so the drives can be switched off by a
    // host whose session is no longer the current one.
    if (word == 0) {
        Disarm();
        return Acknowledge(code);
    }
    if (word != 1) return Refuse(code, error::BAD_ARGUMENT);
    // Session 0 means that there is none. Without the first test a request carrying 0 would match
    // a controller that has no session.
    if (sessionId_ == 0 || wire::LoadU32(datagram, layout::SESSION_ID) != sessionId_) return Refuse(code, error::SESSION);
    if (estop_) return Refuse(code, error::ESTOP_ACTIVE);
    // Stored only after the tests, so a refused request leaves the previous parameter in place.
    armParameter_ = wire::LoadU16(datagram, layout::PARAMETER);
    SetArmed(true);
    return Acknowledge(code);
}

// Opens, replaces or closes the host's session, without an answer in any case. A new non-zero
// number simply takes over from the old one and does not disarm; only 0 does.
Outcome ControllerModel::Session(const Bytes& datagram) {
    namespace layout = protocol::session_request;
    if (datagram.size() != layout::SIZE) return NotUnderstood();
    const std::uint32_t id = wire::LoadU32(datagram, layout::SESSION_ID);
    if (id == 0) {
        // No host is watching any more: the drives go off with the session.
        if (armed_) Disarm();
        sessionId_ = 0;
        cyclePeriod_ = 0;
    } else {
        sessionId_ = id;
        // The status requests hand this period to the watchdog each time they feed it.
        cyclePeriod_ = wire::LoadU32(datagram, layout::CYCLE_PERIOD);
    }
    return Silent();
}

Outcome ControllerModel::Status(const Bytes& datagram) {
    if (datagram.size() != protocol::status_request::SIZE) return NotUnderstood();
    // Taken from each request of the right length, including the one that reports a link timeout
    // below.
    outputs_ = wire::LoadU32(datagram, protocol::status_request::OUTPUTS);
    if (watchdog_.Tripped()) {
        // The host is back after a link timeout: it is told while still armed, then the drives go off.
        Outcome outcome{true, StatusImage()};
        ControllerDisarm(protocol::status_flag::LINK_TIMEOUT, 0);
        return outcome;
    }
    // The status request is the host's sign of life. The watchdog is fed only while armed within a
    // session, as there is no host to watch otherwise.
    if (armed_ && sessionId_ != 0) watchdog_.Feed(now_, cyclePeriod_);
    return {true, StatusImage()};
}

// The tests run from the form of the datagram to the state of the axis, and the first that fails
// decides the error code. Nothing in the axis is changed until all have passed, so a refused move
// leaves a running one as it was.
Outcome ControllerModel::Move(const Bytes& datagram) {
    namespace layout = protocol::move_request;
    const std::uint32_t code = protocol::code::MOVE;
    if (datagram.size() != layout::SIZE) return Refuse(code, error::BAD_LENGTH);
    const int axis = wire::LoadU16(datagram, layout::AXIS);
    if (axis >= protocol::AXES) return Refuse(code, error::BAD_AXIS);
    if (!armed_) return Refuse(code, error::NOT_ARMED);
    if (watchdog_.Tripped()) return Refuse(code, error::LINK_TIMEOUT);
    const std::uint16_t type = wire::LoadU16(datagram, layout::MOVE_TYPE);
    if (type != layout::ABSOLUTE && type != layout::RELATIVE) return Refuse(code, error::BAD_MOVE_TYPE);
    const float position = wire::LoadF32(datagram, layout::POSITION);
    const float acceleration = wire::LoadF32(datagram, layout::ACCELERATION);
    const float speed = wire::LoadF32(datagram, layout::SPEED);
    if (!std::isfinite(position) || !Positive(speed) || !Positive(acceleration))
        return Refuse(code, error::BAD_MOTION_PARAMETER);
    Axis& state = axes_[static_cast<std::size_t>(axis)];
    // Only homing blocks a new move. A move in progress is replaced by the new target.
    if (state.motion.CurrentMode() == AxisMotion::Mode::Homing) return Refuse(code, error::AXIS_BUSY);

    // The factor may be negative on an axis that counts backwards. It keeps its sign for
    // positions, while speed and acceleration use its magnitude: at -100 counts per unit, position
    // 2 becomes -200 and speed 5 becomes 500.
    const double scale = CountsPerUnit(axis);
    // A relative move adds to the target of the move in progress, else to where the axis stands.
    const double base = state.motion.CurrentMode() == AxisMotion::Mode::Move ? state.motion.Target()
                                                                              : state.motion.Position();
    // At 100 counts per unit, a relative 2.5 adds 250 counts: 750 when a move towards 500 is
    // running, 550 when the axis stands at 300. Rounding gives a target of whole counts.
    const double wanted = std::round(type == layout::ABSOLUTE ? position * scale : base + position * scale);
    const double high = SoftLimit(axis, true);
    const double low = SoftLimit(axis, false);
    const bool beyond = wanted > high || wanted < low;
    // Whether a target past a soft limit is an error or is shortened depends on this setting.
    // Shortened, a target of 5000 with limits of -1000 and 1000 becomes 1000, and the axis
    // remembers that it was cut.
    if (beyond && softLimitRefusal_) return Refuse(code, error::SOFT_LIMIT);
    // A jog is a move towards a distant target: it runs up to the soft limit and stops there.
    const double target = std::clamp(wanted, low, high);
    const double here = state.motion.Position();
    // A limit switch blocks only the direction that leads further onto it, so the axis can be
    // driven off again. The shortened target is compared, since that is where the axis will really
    // go; a move to the present place passes.
    if ((target > here && state.limitHigh) || (target < here && state.limitLow)) return Refuse(code, error::LIMIT_SWITCH);

    state.motion.MoveTo(target, speed * std::fabs(scale), acceleration * std::fabs(scale));
    state.sequenceId = wire::LoadI32(datagram, layout::SEQUENCE_ID);
    state.clampedAtSoftLimit = beyond;
    // Reached only by accepted moves, so a refused one does not start the trace.
    if (trace_.axis == axis) trace_.started = true;
    return Acknowledge(code);
}

// Serves both cancel codes and answers with the one that was received. Being armed is not
// required, and an axis at rest is acknowledged like a moving one.
Outcome ControllerModel::Cancel(const Bytes& datagram, std::uint32_t code) {
    if (datagram.size() != protocol::cancel_request::SIZE) return Refuse(code, error::BAD_LENGTH);
    const std::uint32_t axis = wire::LoadU32(datagram, protocol::cancel_request::AXIS);
    if (axis >= protocol::AXES) return Refuse(code, error::BAD_AXIS);
    axes_[axis].motion.Stop();
    return Acknowledge(code);
}

// Checks the request, turns its mode into a plan, and starts the search. As with a move, the axis
// is left alone until every test has passed.
Outcome ControllerModel::Homing(const Bytes& datagram) {
    namespace layout = protocol::homing_request;
    const std::uint32_t code = protocol::code::HOMING;
    if (datagram.size() != layout::SIZE) return Refuse(code, error::BAD_LENGTH);
    const int axis = wire::LoadU8(datagram, layout::AXIS);
    if (axis >= protocol::AXES) return Refuse(code, error::BAD_AXIS);
    if (!armed_) return Refuse(code, error::NOT_ARMED);
    if (watchdog_.Tripped()) return Refuse(code, error::LINK_TIMEOUT);

    const std::uint32_t mode = wire::LoadU32(datagram, layout::MODE);
    HomingPlan plan;
    plan.direction = (mode & layout::MODE_REVERSE) ? -1 : 1;
    plan.useIndex = (mode & layout::MODE_INDEX_PULSE) != 0;
    // With the two option bits taken out, what is left must name the home sensor or no sensor. No
    // sensor is valid only together with the index pulse, as the search would otherwise have
    // nothing to find.
    const std::uint32_t base = mode & ~(layout::MODE_REVERSE | layout::MODE_INDEX_PULSE);
    if (base == layout::MODE_HOME_SENSOR) {
        plan.useSensor = true;
    } else if (base == layout::MODE_NO_SENSOR && plan.useIndex) {
        plan.useSensor = false;
    } else {
        return Refuse(code, error::BAD_HOMING_MODE);
    }

    const float position = wire::LoadF32(datagram, layout::POSITION);
    const float speed = wire::LoadF32(datagram, layout::SPEED);
    const float acceleration = wire::LoadF32(datagram, layout::ACCELERATION);
    if (!std::isfinite(position) || !Positive(speed) || !Positive(acceleration))
        return Refuse(code, error::BAD_MOTION_PARAMETER);
    Axis& state = axes_[static_cast<std::size_t>(axis)];
    // Stricter than a move: the axis must be at rest, because a search does not take over from a
    // running motion.
    if (state.motion.InMotion()) return Refuse(code, error::AXIS_BUSY);
    // The sensor must be found by moving onto it; standing on it, the edge cannot be told.
    if (plan.useSensor && state.homeSwitch.ActiveAt(state.motion.Position())) return Refuse(code, error::ON_HOME_SWITCH);
    // Only the switch in the direction of the search matters; the opposite one may be active.
    if ((plan.direction > 0 && state.limitHigh) || (plan.direction < 0 && state.limitLow))
        return Refuse(code, error::LIMIT_SWITCH);

    const double scale = CountsPerUnit(axis);
    // The position the host gives to the home point, in counts: 1.5 units at 200 counts per unit
    // is 300.
    plan.homePosition = std::round(position * scale);
    // The earlier home stops counting as soon as a new search begins, so a search that is broken
    // off does not leave the old one standing.
    state.homeFound = false;
    state.clampedAtSoftLimit = false;
    state.motion.StartHoming(plan, speed * std::fabs(scale), acceleration * std::fabs(scale));
    return Acknowledge(code);
}

// Declares the present place to be the given position, without any search. The command has no
// answer, so a bad axis or position is dropped without an error code. It does not ask whether the
// controller is armed.
Outcome ControllerModel::HomeInPlace(const Bytes& datagram) {
    namespace layout = protocol::home_in_place_request;
    if (datagram.size() != layout::SIZE) return NotUnderstood();
    const std::uint32_t axis = wire::LoadU32(datagram, layout::AXIS);
    const float position = wire::LoadF32(datagram, layout::POSITION);
    if (axis >= protocol::AXES || !std::isfinite(position)) return NotUnderstood();
    Axis& state = axes_[axis];
    // The motion is ended before the position is redefined, since the profile of a running move is
    // expressed in the old counts.
    state.motion.Halt();
    RedefinePosition(state, std::round(position * CountsPerUnit(static_cast<int>(axis))));
    state.homeFound = true;
    state.clampedAtSoftLimit = false;
    return Silent();
}

Outcome ControllerModel::Dac(const Bytes& datagram) {
    namespace layout = protocol::dac_request;
    const std::uint32_t code = protocol::code::DAC;
    if (datagram.size() != layout::SIZE) return Refuse(code, error::BAD_LENGTH);
    const float volts = wire::LoadF32(datagram, layout::VOLTS);
    // Written so that a voltage that is not a number is refused too.
    if (!(volts >= layout::MIN_VOLTS && volts <= layout::MAX_VOLTS)) return Refuse(code, error::DAC_RANGE);
    dacVolts_ = volts;
    return Acknowledge(code);
}

// The host gets no answer in either case, so it cannot tell from this command that a moving axis
// was left alone. Whether a home was found stays as it was.
Outcome ControllerModel::ClearPosition(const Bytes& datagram, int axis) {
    if (datagram.size() != protocol::clear_request::SIZE) return NotUnderstood();
    Axis& state = axes_[static_cast<std::size_t>(axis)];
    // An axis in motion keeps its position: zeroing it mid-move would jump the profile.
    if (!state.motion.InMotion()) {
        RedefinePosition(state, 0);
        state.clampedAtSoftLimit = false;
    }
    return Silent();
}

// Unlike the position, an encoder count is set to zero without asking whether anything is moving.
Outcome ControllerModel::ClearEncoder(const Bytes& datagram, int channel) {
    if (datagram.size() != protocol::clear_request::SIZE) return NotUnderstood();
    SetEncoderCount(channel, 0);
    return Silent();
}

// Replaces the axis record, which is allowed only while disarmed so that the settings do not
// change under powered drives.
Outcome ControllerModel::AxisConfig(const Bytes& datagram) {
    namespace layout = protocol::axis_config_request;
    const std::uint32_t code = protocol::code::AXIS_CONFIG;
    if (datagram.size() != layout::SIZE) return Refuse(code, error::BAD_LENGTH);
    const int axis = wire::LoadU16(datagram, layout::AXIS);
    if (axis >= protocol::AXES) return Refuse(code, error::BAD_AXIS);
    if (armed_) return Refuse(code, error::ARMED);
    // The slice is taken at fixed offsets without a check of its own, so it relies on the exact
    // length test above.
    const auto begin = datagram.begin() + static_cast<std::ptrdiff_t>(layout::RECORD);
    axes_[static_cast<std::size_t>(axis)].axisRecord = Bytes(begin, begin + static_cast<std::ptrdiff_t>(layout::RECORD_SIZE));
    ConfigureServo(axis);
    return Acknowledge(code);
}

Outcome ControllerModel::PidConfig(const Bytes& datagram) {
    namespace layout = protocol::pid_config_request;
    const std::uint32_t code = protocol::code::PID_CONFIG;
    if (datagram.size() != layout::SIZE) return Refuse(code, error::BAD_LENGTH);
    const int axis = wire::LoadU16(datagram, layout::AXIS);
    if (axis >= protocol::AXES) return Refuse(code, error::BAD_AXIS);
    if (armed_) return Refuse(code, error::ARMED);
    const auto begin = datagram.begin() + static_cast<std::ptrdiff_t>(layout::RECORD);
    axes_[static_cast<std::size_t>(axis)].pidRecord = Bytes(begin, begin + static_cast<std::ptrdiff_t>(layout::RECORD_SIZE));
    // As with the axis record, the servo is set up again once the new record is in place.
    ConfigureServo(axis);
    return Acknowledge(code);
}

Outcome ControllerModel::IoConfig(const Bytes& datagram) {
    const std::uint32_t code = protocol::code::IO_CONFIG;
    if (datagram.size() != protocol::io_config_request::SIZE) return Refuse(code, error::BAD_LENGTH);
    if (armed_) return Refuse(code, error::ARMED);
    // The datagram is kept whole, header included, so offsets into it count from the start of the
    // datagram and not from a record as for the axis settings.
    ioRecord_ = datagram;
    return Acknowledge(code);
}

}  // namespace trelk::sim
