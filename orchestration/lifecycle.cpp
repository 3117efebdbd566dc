/*
 * Brings a library context to its starting state, disconnects it and disposes of it. Each of the
 * three stops the reconnection schedule, so no pending attempt brings the link back afterwards.
 * Initialising drops the link without a word to the controller, while disconnecting and disposing
 * go through DisconnectController, which can send the session close.
 */
#include "orchestration/lifecycle.h"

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
    // A live command endpoint has the current port list; without one, the list already in the link
    // record is kept. It moves to a local because the assignment below wipes the record.
    if (state.link.commandEndpoint) state.link.recentCommandPorts = state.link.commandEndpoint->recentPorts;
    std::vector<std::uint16_t> recentCommandPorts = std::move(state.link.recentCommandPorts);
    ReleaseEndpoint(state.link.cyclicEndpoint);
    ReleaseEndpoint(state.link.commandEndpoint);
    ReleaseEndpoint(state.link.retiredCommandEndpoint);
    ControllerClaims* const claims = state.link.claims;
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
    // A reset library connects again only after a connect of its own.
    library.reconnect.request.reset();
    library.reconnect.schedule.Stop();
    double frequency = 0.0;
    // If the read fails, the frequency that the reset carried over stays in use.
    if (platform::ReadCounterFrequency(frequency)) state.counterFrequency = frequency;
    PostNotification(library.notifier, "%s Motion Control API (v%s) Initialized", PRODUCT_NAME, API_VERSION);
    return RESULT_OK;
}

void DisconnectLibrary(Library& library) {
    library.reconnect.schedule.Stop();
    DisconnectController(library.state.link, library.state.status, library.notifier);
}

ResultCode DisposeLibrary(Library& library, ExchangeHandOff& handOff, ConsoleOnDispose console,
                          PauseOnDispose pause) {
    library.reconnect.schedule.Stop();
    ControllerState& state = library.state;
    // Taken before the disarm and the disconnect, since both can end with the link offline and the
    // pause below depends on how the dispose began.
    const bool wasOnline = state.link.online;
    // The disarm goes first, while the session it needs is still open.
    SendArmRequest(state.link, state.status, false, 0, library.notifier, handOff);
    DisconnectController(state.link, state.status, library.notifier);
    if (console == ConsoleOnDispose::Release && library.notifier.console) library.notifier.console->Release();
    if (pause == PauseOnDispose::Always || wasOnline) {
        const ExchangeHandOff::Scope exchangeRuns = handOff.LetExchangeRun();
        platform::SleepMilliseconds(state.link.waits.disposePauseMilliseconds);
    }
    // The library's own dispose, after its last pause: the system timer it asked for
    // goes back (a context's dispose leaves it to the library's).
    if (console == ConsoleOnDispose::Release) platform::ReleaseFineTimer();
    return RESULT_OK;
}

}  // namespace trelk
