/*
 * Turns an arm or disarm request into a ResultCode and a notification: an offline link is refused
 * first, then one datagram goes out through SendCommand and its acknowledgement decides the
 * result.
 */
#include "commands/arm.h"

#include <string>

#include "base/notifications.h"
#include "base/offline_refusal.h"
#include "base/product.h"
#include "commands/command_send.h"

namespace trelk {

ResultCode SendArmRequest(const LinkRecord& link, StatusRecord& status, bool arm, std::int32_t armParameter,
                          Notifier& notifier, ExchangeHandOff& handOff) {
    static const std::string action = std::string(PRODUCT_NAME) + " Arm Command";
    if (RefusedOffline(link, action.c_str(), notifier)) return RESULT_OFFLINE;
    ArmDatagram datagram = CommandDatagram<ArmDatagram>(CODE_ARM);
    if (arm) {
        // Already armed counts as success, with nothing sent or posted; a disarm skips this test
        // and is sent whatever the status shows.
        if (status.image.armed != 0) return RESULT_OK;
        datagram.enable = 1;
        datagram.enableAgain = 1;
        datagram.sessionId = link.sessionId;
        datagram.parameter = static_cast<std::uint16_t>(armParameter);
    }
    const TransactionResult result =
        SendCommand(link, CommandWithWait(CODE_ARM, link.waits.arm), datagram, notifier, handOff);
    if (!result.acknowledged()) {
        PostNotification(notifier, "ERROR: %s Command Failed. ErrorCode: (%d)", arm ? "Arm" : "Disarm",
                         static_cast<int>(result.errorCode));
        return ResultFromAwait(result.outcome);
    }
    if (arm) {
        PostNotification(notifier, "%s %s", PRODUCT_NAME, "Armed");
    } else {
        // Set only after the acknowledgement, so a failed disarm leaves it unchanged; image.armed
        // is not written here.
        status.disarmRequested = true;
        PostNotification(notifier, "%s %s", PRODUCT_NAME, "Disarmed");
    }
    return RESULT_OK;
}

}  // namespace trelk
