#include "api/library_lifecycle.h"

#include "api/arming.h"
#include "base/console_log.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/product.h"
#include "link/session.h"
#include "link/udp_endpoint.h"
#include "platform/clock.h"

namespace trelk {

void ResetControllerState(ControllerState& state) {
    ReleaseEndpoint(state.link.cyclicEndpoint);
    ReleaseEndpoint(state.link.commandEndpoint);
    ReleaseEndpoint(state.link.retiredCommandEndpoint);
    const double frequency = state.counterFrequency;
    state = ControllerState{};
    state.counterFrequency = frequency;
}

ResultCode InitializeLibrary(Library& library) {
    ControllerState& state = library.state;
    ResetControllerState(state);
    double frequency = 0.0;
    if (platform::ReadCounterFrequency(frequency)) state.counterFrequency = frequency;
    PostNotification("%s Motion Control API (v%s) Initialized", PRODUCT_NAME, API_VERSION);
    return RESULT_OK;
}

ResultCode DisposeLibrary(Library& library) {
    SendArmRequest(library, false, 0);
    DisconnectController(library.state.link, library.state.status);
    ReleaseConsoleOutput();
    const ExchangeRelease letExchangeRun;
    platform::SleepMilliseconds(1000);
    return RESULT_OK;
}

}  // namespace trelk
