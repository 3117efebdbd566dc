/*
 * Brings a library context to its starting state and takes it down again. Initialising resets the
 * shared ControllerState, reads the counter frequency and posts a notification. Disposing requests
 * the disarm before it disconnects, then optionally releases the console and pauses.
 */
#include "api/library_lifecycle.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "base/console_log.h"
#include "base/notifications.h"
#include "base/product.h"
#include "commands/arm.h"
#include "link/session.h"
#include "link/udp_endpoint.h"
#include "platform/clock.h"

namespace trelk {

void ResetControllerState(ControllerState& state) {
    if (state.link.commandEndpoint) state.link.recentCommandPorts = state.link.commandEndpoint->recentPorts;
    // The port list must outlive both the endpoint released below and the assignment that clears
    // the record, so it waits in a local.
    std::vector<std::uint16_t> recentCommandPorts = std::move(state.link.recentCommandPorts);
    ReleaseEndpoint(state.link.cyclicEndpoint);
    ReleaseEndpoint(state.link.commandEndpoint);
    ReleaseEndpoint(state.link.retiredCommandEndpoint);
    ControllerClaims* const claims = state.link.claims;
    // The claim is filed under the address of the link record, which the reset does not change.
    if (claims != nullptr) claims->Release(&state.link);
    const double frequency = state.counterFrequency;
    state = ControllerState{};
    state.counterFrequency = frequency;
    state.link.claims = claims;
    state.link.recentCommandPorts = std::move(recentCommandPorts);
}

ResultCode InitializeLibrary(Library& library) {
    ControllerState& state = library.state;
    ResetControllerState(state);
    double frequency = 0.0;
    // A failed read leaves the frequency that the reset carried over.
    if (platform::ReadCounterFrequency(frequency)) state.counterFrequency = frequency;
    PostNotification(library.notifier, "%s Motion Control API (v%s) Initialized", PRODUCT_NAME, API_VERSION);
    return RESULT_OK;
}

ResultCode DisposeLibrary(Library& library, ExchangeHandOff& pauseLetsExchangeRun, ConsoleOnDispose console,
                          PauseOnDispose pause) {
    ControllerState& state = library.state;
    // Read before the disconnect, which may change it; the choice to pause depends on the state on
    // entry.
    const bool wasOnline = state.link.online;
    SendArmRequest(state.link, state.status, false, 0, library.notifier, pauseLetsExchangeRun);
    DisconnectController(state.link, state.status, library.notifier);
    if (console == ConsoleOnDispose::Release) ReleaseConsoleOutput();
    if (pause == PauseOnDispose::OnlyIfOnline && !wasOnline) return RESULT_OK;
    // The scope lasts until return, so it covers the whole sleep.
    const ExchangeHandOff::Scope exchangeRuns = pauseLetsExchangeRun.LetExchangeRun();
    platform::SleepMilliseconds(1000);
    return RESULT_OK;
}

}  // namespace trelk
