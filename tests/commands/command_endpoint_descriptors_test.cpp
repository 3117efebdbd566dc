// The command endpoint when the process runs out of descriptors: a POSIX matter.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "link/protocol.h"
#include "tests/support/armed_controller_test.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"

using namespace trelk;
using namespace trelk::test;

namespace {

class CommandEndpointDescriptors : public ArmedControllerTest {};

// Every descriptor below a lowered limit taken, so that no socket can be made.
class NoDescriptorLeft {
public:
    NoDescriptorLeft() {
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int copy = dup(0); copy >= 0; copy = dup(0)) taken_.push_back(copy);
    }
    ~NoDescriptorLeft() {
        for (const int copy : taken_) close(copy);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    NoDescriptorLeft(const NoDescriptorLeft&) = delete;
    NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

}  // namespace

// A command goes unanswered while the process has no descriptor left, so its fresh
// endpoint cannot be bound. Once descriptors are free again the next command (a
// disarm as much as a cancel) still reaches the controller, though the exchange
// kept the link up all along.
TEST_F(CommandEndpointDescriptors, TheCommandAfterARenewalThatFoundNoDescriptorIsSent) {
    simulator->DropNth(CODE_CANCEL, 1);
    int32_t unanswered = RESULT_OK;
    {
        const NoDescriptorLeft exhausted;
        ASSERT_EQ(platform::CreateUdpSocket(), platform::CLOSED_SOCKET) << "descriptors are left";
        unanswered = zelCmdCancelMove(0, 0);
    }
    ASSERT_EQ(unanswered, RESULT_NO_RESPONSE) << JoinedNotifications();
    ASSERT_TRUE(State().link.online);

    simulator->ClearReceived();
    EXPECT_EQ(zelCmdCancelMove(0, 0), RESULT_OK) << JoinedNotifications();
    EXPECT_EQ(simulator->ReceivedWithCode(CODE_CANCEL).size(), 1u);
}
