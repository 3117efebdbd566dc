/*
 * Builds the record on first use and resets it in place, so references from State() stay valid.
 */
#include "api/controller_state.h"

namespace trelk {

ControllerState& State() {
    static ControllerState state;
    return state;
}

void ResetControllerState(ControllerState& state) {
    ReleaseEndpoint(state.cyclicEndpoint);
    ReleaseEndpoint(state.commandEndpoint);
    const double frequency = state.counterFrequency;
    state = ControllerState{};
    state.counterFrequency = frequency;
}

}  // namespace trelk
