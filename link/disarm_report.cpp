/*
 * Compares two status images and posts a notification for each reason found for a disarm. Most
 * reasons count when their bit goes from clear to set between previous and next, but following
 * errors are read from next alone and the link timeout from previous alone. When no reason was
 * posted, a general message is the fallback, unless the disarm had been requested.
 */
#include "link/disarm_report.h"

#include "base/notifications.h"

namespace trelk {

namespace {
// A mask of several bits counts as one group, which must have been wholly clear before: from 0x0
// to 0x4 under mask 0xF is new, from 0x1 to 0x5 is not.
bool NewlySet(std::uint32_t previous, std::uint32_t next, std::uint32_t bits) {
    return (previous & bits) == 0 && (next & bits) != 0;
}
}  // namespace

void ReportDisarm(StatusRecord& status, const StatusImage& previous, const StatusImage& next, Notifier& notifier) {
    // Every reason posted makes the disarm an explained one.
    bool unexpected = true;
// The do-while makes the two steps one statement, so the macro can stand as the body of an if
// without braces; otherwise the flag would be cleared even when nothing was posted.
#define TRELK_POST_REASON(...)          \
    do {                                \
        PostNotification(notifier, __VA_ARGS__);  \
        unexpected = false;             \
    } while (0)

    // One bit per axis. With 0x06, __builtin_ctz gives 1, so axis 1 is named and axis 2 is not;
    // the test for zero must stay, as __builtin_ctz(0) is undefined.
    const std::uint32_t followErrors = (next.statusFlags >> STATUS_FOLLOW_ERROR_SHIFT) & 0xFFu;
    if (followErrors != 0) {
        // Only the lowest axis is reported.
        TRELK_POST_REASON("ERROR: Following Error Limit Exceeded on Axis %d. Servo Disarmed.", __builtin_ctz(followErrors));
    }
    if (NewlySet(previous.statusFlags, next.statusFlags, STATUS_ESTOP)) TRELK_POST_REASON("ERROR: ESTOP Switch Triggered");
    if (NewlySet(previous.statusFlags, next.statusFlags, STATUS_FIFO_OVERFLOW)) {
        // The two figures come from previous, the image before the transition.
        TRELK_POST_REASON("ERROR: FIFO Overflow. VectorLevel: %d, BufferSize: %d", previous.vectorLevel, previous.bufferSize);
    }
    if (NewlySet(previous.faultFlags, next.faultFlags, FAULT_MOTION_BUFFER_SEQUENCE)) {
        TRELK_POST_REASON("ERROR: Motion Buffer out of sequence at the controller. Possible loss of data on network");
    }
    if (NewlySet(previous.faultFlags, next.faultFlags, FAULT_DAC_WATCHDOG)) {
        TRELK_POST_REASON("ERROR: DAC Watchdog Triggered. Check if encoder polarity matches axis direction");
    }
    if (NewlySet(previous.faultFlags, next.faultFlags, 0xFFFFu)) {
        for (int motor = 0; motor < AXIS_COUNT; ++motor) {
            // A motor with both limit bits set is reported for the low one alone.
            if (next.faultFlags & (1u << (FAULT_LIMIT_LOW_SHIFT + motor))) {
                TRELK_POST_REASON("ERROR: Limit Switch Low Triggered for Motor %d", motor);
            } else if (next.faultFlags & (1u << (FAULT_LIMIT_HIGH_SHIFT + motor))) {
                TRELK_POST_REASON("ERROR: Limit Switch High Triggered for Motor %d", motor);
            }
        }
    }
    if (previous.statusFlags & STATUS_CONTROLLER_LINK_TIMEOUT) TRELK_POST_REASON("ERROR: Connection Timed out\n");

#undef TRELK_POST_REASON

    // The request is used up here, so the next disarm needs its own. It silences the general
    // message alone; specific reasons have been posted by now.
    if (status.disarmRequested) {
        status.disarmRequested = false;
    } else if (unexpected) {
        PostNotification(notifier, 
            "ERROR: Disarmed Drives unexpectedly.  Please do not run any other software on this computer while Daro "
            "is controlling the mill");
    }
}

}  // namespace trelk
