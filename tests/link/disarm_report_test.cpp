// Why the controller left the armed state, as the data exchange reports it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/controller_state.h"
#include "link/disarm_report.h"
#include "tests/support/default_context.h"
#include "tests/support/notification_reader.h"

using namespace trelk;
using trelk::test::DrainNotifications;

namespace {

const std::string UNEXPECTED =
    "ERROR: Disarmed Drives unexpectedly.  Please do not run any other software on this computer while Daro is "
    "controlling the mill";

// One transition from armed to disarmed: the flags of the status before and after it, whether the
// disarm was requested, and the complete list of texts in order. An empty list means that nothing
// at all may be posted.
struct ReportCase {
    const char* name;
    std::uint32_t previousStatus, previousFault, nextStatus, nextFault;
    bool disarmRequested;
    std::vector<std::string> expected;
};

}  // namespace

// The rows fix how the two statuses are weighed. A following error counts even if it was set
// before, an ESTOP only if it is new, and the controller's link timeout only from the previous
// status. One limit bit set before silences all limit texts: previous bit 0 (motor 0 low) also
// hides the new bit 9 (motor 1 high). High limits sit 8 bits above the low ones, so 8 + 4 is motor
// 4.
TEST(DisarmReport, PostsEachReasonInOrder) {
    const ReportCase cases[] = {
        {"no reason", 0, 0, 0, 0, false, {UNEXPECTED}},
        {"requested disarm", 0, 0, 0, 0, true, {}},
        {"following errors on axes 2 and 5: only the lowest",
         0, 0, (1u << (8 + 2)) | (1u << (8 + 5)), 0, false,
         {"ERROR: Following Error Limit Exceeded on Axis 2. Servo Disarmed."}},
        {"following error already set before still counts", 1u << 8, 0, 1u << 8, 0, false,
         {"ERROR: Following Error Limit Exceeded on Axis 0. Servo Disarmed."}},
        {"several faults in table order, no unexpected text",
         0, 0, (1u << 9) | (1u << 6) | (1u << 7), (1u << 16) | (1u << 17) | (1u << 3) | (1u << (8 + 4)), false,
         {"ERROR: Following Error Limit Exceeded on Axis 1. Servo Disarmed.", "ERROR: ESTOP Switch Triggered",
          "ERROR: FIFO Overflow. VectorLevel: -3, BufferSize: 250",
          "ERROR: Motion Buffer out of sequence at the controller. Possible loss of data on network",
          "ERROR: DAC Watchdog Triggered. Check if encoder polarity matches axis direction",
          "ERROR: Limit Switch Low Triggered for Motor 3", "ERROR: Limit Switch High Triggered for Motor 4"}},
        {"low limit wins over high limit of the same motor", 0, 0, 0, (1u << 2) | (1u << 10), false,
         {"ERROR: Limit Switch Low Triggered for Motor 2"}},
        {"limits already set suppress every limit text", 0, 1u << 0, 0, (1u << 0) | (1u << 9), false, {UNEXPECTED}},
        {"estop already set is not reported again", 1u << 6, 0, 1u << 6, 0, false, {UNEXPECTED}},
        {"controller's own link timeout in the previous status", 1u << 1, 0, 0, 0, false,
         {"ERROR: Connection Timed out\n"}},
        {"link timeout only in the new status is no reason", 0, 0, 1u << 1, 0, false, {UNEXPECTED}},
        {"requested disarm with a fault: reason posted, flag cleared", 0, 0, 1u << 6, 0, true,
         {"ERROR: ESTOP Switch Triggered"}},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerState state;
        state.status.disarmRequested = c.disarmRequested;
        StatusImage previous{};
        StatusImage next{};
        previous.statusFlags = c.previousStatus;
        previous.faultFlags = c.previousFault;
        // Set to different values in the two images, -3 here and 77 in the next, so the FIFO text
        // with "VectorLevel: -3, BufferSize: 250" proves that its numbers come from the status
        // before the disarm.
        previous.vectorLevel = -3;
        previous.bufferSize = 250;
        next.statusFlags = c.nextStatus;
        next.faultFlags = c.nextFault;
        next.vectorLevel = 77;
        // Empties the queue so that texts left from earlier cases or tests cannot slip into this
        // comparison.
        DrainNotifications();
        ReportDisarm(state.status, previous, next);
        EXPECT_EQ(DrainNotifications(), c.expected);
        // Holds for every row, also where a fault was posted: a flag left set would hide the next
        // unexpected disarm.
        EXPECT_FALSE(state.status.disarmRequested);
    }
}
