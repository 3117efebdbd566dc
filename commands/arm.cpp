#include "commands/arm.h"

#include <array>

#include "base/notifications.h"
#include "base/product.h"
#include "link/reply_check.h"
#include "link/transaction.h"

namespace trelk {

namespace {
// Arm datagram body.
constexpr std::size_t ARM_ENABLE = 8;
constexpr std::size_t ARM_ENABLE_AGAIN = 10;
constexpr std::size_t ARM_SESSION_ID = 12;
constexpr std::size_t ARM_PARAMETER = 16;
}  // namespace

ResultCode SendArmRequest(const LinkRecord& link, StatusRecord& status, bool arm, std::int32_t armParameter,
                          Notifier& notifier, ExchangeHandOff& waitLetsExchangeRun) {
    if (!link.online) {
        PostNotification(notifier, "ERROR: %s Arm Command Failed. %s is currently Offline", PRODUCT_NAME, PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    std::array<std::uint8_t, MAX_REPLY_LENGTH> datagram{};  // also receives the answer
    const wire::Bytes bytes(datagram);
    WritePacketHeader(bytes, CODE_ARM);
    if (arm) {
        if (status.image.armed != 0) return RESULT_OK;
        wire::StoreU16(bytes, ARM_ENABLE, 1);
        wire::StoreU16(bytes, ARM_ENABLE_AGAIN, 1);
        wire::StoreU32(bytes, ARM_SESSION_ID, link.sessionId);
        wire::StoreU16(bytes, ARM_PARAMETER, static_cast<std::uint16_t>(armParameter));
    } else {
        wire::StoreU16(bytes, ARM_ENABLE, 0);
    }
    const TransactionResult result = SendAcknowledged(link, {CODE_ARM, ARM_TRIES, ARM_PAUSE_MS},
                                                      bytes.first(ARM_DATAGRAM_LENGTH), datagram.data(), notifier,
                                                      waitLetsExchangeRun);
    if (!result.acknowledged()) {
        PostNotification(notifier, "ERROR: %s Command Failed. ErrorCode: (%d)", arm ? "Arm" : "Disarm",
                         static_cast<int>(result.errorCode));
        return ResultFromAwait(result.outcome);
    }
    if (arm) {
        PostNotification(notifier, "%s %s", PRODUCT_NAME, "Armed");
    } else {
        status.disarmRequested = true;
        PostNotification(notifier, "%s %s", PRODUCT_NAME, "Disarmed");
    }
    return RESULT_OK;
}

}  // namespace trelk
