// The command endpoint when the process runs out of descriptors: a POSIX matter.
#include "link/protocol.h"
#include "tests/support/armed_controller_test.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"
#include "tests/support/descriptors_left.h"

using namespace trelk;
using namespace trelk::test;

namespace {

class CommandEndpointDescriptors : public ArmedControllerTest {};

}  // namespace

// A command goes unanswered while the process has no descriptor left, so its fresh
// endpoint cannot be bound. Once descriptors are free again the next command (a
// disarm as much as a cancel) still reaches the controller, though the exchange
// kept the link up all along.
TEST_F(CommandEndpointDescriptors, TheCommandAfterARenewalThatFoundNoDescriptorIsSent) {
    simulator->DropNth(CODE_CANCEL, 1);
    int32_t unanswered = RESULT_OK;
    {
        const DescriptorsLeft exhausted(0);
        ASSERT_EQ(platform::CreateUdpSocket(), platform::CLOSED_SOCKET) << "descriptors are left";
        unanswered = zelCmdCancelMove(0, 0);
    }
    ASSERT_EQ(unanswered, RESULT_NO_RESPONSE) << JoinedNotifications();
    ASSERT_TRUE(State().link.online);

    simulator->ClearReceived();
    EXPECT_EQ(zelCmdCancelMove(0, 0), RESULT_OK) << JoinedNotifications();
    EXPECT_EQ(simulator->ReceivedWithCode(CODE_CANCEL).size(), 1u);
}
