// What a simulated controller keeps when its power is cycled.
#include "sim/controller_model.h"

namespace trelk::sim {

// Everything the controller holds in its memory is gone: the session, the
// configuration records, the arm state, positions and counts, outputs, the DAC,
// the latched disarm reasons. The machine's switches and inputs are wired to it
// and read the same as before.
void ControllerModel::PowerCycle() {
    // Its settings are the controller's own, not its memory.
    ControllerModel fresh(identity_, address_, LinkWatchdog(watchdog_.Floor(), watchdog_.Cap()), softLimitRefusal_,
                          servoPlant_);
    fresh.estop_ = estop_;
    fresh.inputsLow_ = inputsLow_;
    fresh.inputsHigh_ = inputsHigh_;
    for (std::size_t axis = 0; axis < axes_.size(); ++axis) {
        fresh.axes_[axis].homeSwitch = axes_[axis].homeSwitch;
        fresh.axes_[axis].limitLow = axes_[axis].limitLow;
        fresh.axes_[axis].limitHigh = axes_[axis].limitHigh;
    }
    *this = std::move(fresh);
}

}  // namespace trelk::sim
