#include "orchestration/download.h"

#include "base/millisecond_clock.h"
#include "base/notifications.h"
#include "base/offline_refusal.h"
#include "base/product.h"
#include "commands/arm.h"
#include "config/config_download.h"
#include "link/session.h"

namespace trelk {

ResultCode DownloadConfig(Library& library, ExchangeHandOff& handOff) {
    ControllerState& state = library.state;
    Notifier& notifier = library.notifier;
    if (!state.config.configLoaded) {
        PostNotification(notifier, "ERROR: Download Config Failed. XML Config is not loaded.");
        return RESULT_CONFIG_ERROR;
    }
    if (RefusedOffline(state.link, "Download Config", notifier)) return RESULT_OFFLINE;
    if (state.status.image.armed != 0) {
        SendArmRequest(state.link, state.status, false, 0, notifier, handOff);
        PostNotification(notifier, "ERROR: Download Config Failed. Cannot download config to %s while armed",
                         PRODUCT_NAME);
        return RESULT_WRONG_ARM_STATE;
    }
    SendArmRequest(state.link, state.status, false, 0, notifier, handOff);
    // The data exchange dropped the link during the disarm's wait (its notification
    // says why): the records would go nowhere and end as "no response".
    if (!state.link.online) return RESULT_OFFLINE;
    const ResultCode result = SendConfiguration(state.link, state.config, notifier, handOff);
    // The first download that succeeds on a session completes its connection.
    if (result == RESULT_OK && state.link.awaitingConfiguration) CompleteSession(state.link, MillisecondClock(state));
    return result;
}

}  // namespace trelk
