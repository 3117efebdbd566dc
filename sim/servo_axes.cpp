// The simulated controller's servo axes: an axis whose drive output is a DAC and
// whose downloaded servo filter is not all zero runs a servo loop; every other
// axis follows its profile exactly.
#include <cmath>

#include "sim/controller_model.h"
#include "sim/wire.h"

namespace trelk::sim {

bool ControllerModel::ServoAxis(int axis) const {
    return axis >= 0 && axis < protocol::AXES && axes_[static_cast<std::size_t>(axis)].servo.has_value();
}

void ControllerModel::ConfigureServo(int axis) {
    Axis& state = axes_[static_cast<std::size_t>(axis)];
    // Where the axis stands now, whatever it was before.
    const double here = Position(axis);
    const bool dac = state.axisRecord && wire::LoadI32(*state.axisRecord, protocol::axis_record::CONTROL_OUTPUT_TYPE) ==
                                             protocol::axis_record::OUTPUT_DAC;
    const ServoFilterRecord filter = state.pidRecord ? ServoFilterRecord::Decode(*state.pidRecord) : ServoFilterRecord{};
    if (dac && !filter.AllZero()) {
        state.servo.emplace(filter, servoPlant_, here);
    } else {
        state.servo.reset();
    }
    state.motion.SetPosition(here);
}

bool ControllerModel::ServoNeedsPeriods() const {
    for (const Axis& state : axes_) {
        if (state.servo && (armed_ || state.servo->Coasting())) return true;
    }
    return false;
}

void ControllerModel::StepAxis(int axis) {
    Axis& state = axes_[static_cast<std::size_t>(axis)];
    const double before = state.motion.Position();
    const bool homeFoundNow = state.motion.Step(state.homeSwitch);
    if (homeFoundNow) {
        state.homeFound = true;
        // The position register is set on home: command and load move together.
        if (state.servo) state.servo->Shift(state.motion.Position() - before);
    }
    bool tripped = false;
    if (state.servo) {
        if (armed_) {
            const double command = state.motion.Position();
            state.servo->Drive(command, homeFoundNow ? 0.0 : command - before, state.motion.InMotion());
            const std::int32_t limit = MaxFollowError(axis);
            tripped = limit > 0 && std::fabs(state.servo->FollowError()) > limit;
        } else {
            // Drive off: the load coasts, and the command stays with it.
            state.servo->Coast();
            state.motion.SetPosition(state.servo->Position());
        }
    }
    RecordTraceSample(axis);
    if (tripped) ControllerDisarm(protocol::status_flag::FOLLOW_ERROR_AXIS0 << axis, 0);
}

void ControllerModel::RecordTraceSample(int axis) {
    const Axis& state = axes_[static_cast<std::size_t>(axis)];
    if (trace_.started && trace_.axis == axis && trace_.samples.size() < trace_.periods) {
        ServoSample sample;
        sample.command = state.motion.Position();
        sample.position = state.servo ? state.servo->Position() : state.motion.Position();
        sample.followError = FollowError(axis);
        sample.output = state.servo ? state.servo->Output() : 0;
        trace_.samples.push_back(sample);
    }
}

void ControllerModel::EngageServos() {
    for (Axis& state : axes_) {
        if (!state.servo) continue;
        // The drive holds the load where the encoder reads it.
        state.servo->Engage();
        state.motion.SetPosition(state.servo->EncoderCounts());
    }
}

void ControllerModel::RedefinePosition(Axis& state, double counts) {
    if (state.servo) state.servo->Shift(counts - state.servo->Position());
    state.motion.SetPosition(counts);
}

void ControllerModel::RecordServoTrace(int axis, std::size_t periods) {
    trace_ = TraceRecording{};
    trace_.axis = axis;
    trace_.periods = periods;
}

}  // namespace trelk::sim
