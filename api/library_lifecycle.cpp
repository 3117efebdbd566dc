#include "api/library_lifecycle.h"

#include "api/console_log.h"
#include "api/controller_state.h"
#include "api/notifications.h"
#include "commands/arm.h"
#include "link/connection.h"
#include "platform/clock.h"

namespace trelk {

ResultCode InitializeLibrary(ControllerState& state) {
    ResetControllerState(state);
    double frequency = 0.0;
    if (platform::ReadCounterFrequency(frequency)) state.counterFrequency = frequency;
    state.lastReplyTime = 0;
    PostNotification("%s Motion Control API (v%s) Initialized", PRODUCT_NAME, API_VERSION);
    return RESULT_OK;
}

ResultCode DisposeLibrary(ControllerState& state) {
    SendArmRequest(state, false, 0);
    DisconnectController(state);
    ReleaseConsoleOutput();
    platform::SleepMilliseconds(1000);
    return RESULT_OK;
}

}  // namespace trelk
