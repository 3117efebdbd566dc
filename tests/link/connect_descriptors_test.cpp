// Connecting when the process has a descriptor for the command endpoint but none
// for the cyclic one: a POSIX matter (descriptor limits).
#include <cstring>

#include "tests/support/controller_fixture.h"
#include "tests/support/descriptors_left.h"

using namespace trelk;
using namespace trelk::test;

namespace {
class ConnectDescriptors : public LinkTest {};

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

// Discovery finds the controller on the one descriptor left, the status exchange
// has none: no session can be opened, so the connect fails with the system's reason
// and leaves nothing open or claimed; the exchange does not report a status it never
// asked for. With descriptors back, the next connect opens the session.
TEST_F(ConnectDescriptors, ACyclicEndpointThatCannotBeBoundFailsTheConnectWithTheSystemsReason) {
    StartSimulator();
    int32_t connected = RESULT_OK;
    {
        const DescriptorsLeft one(1);
        connected = zelAPIConnect("", 10, 2000);
    }
    const std::vector<std::string> texts = DrainNotifications();
    std::string all;
    for (const std::string& text : texts) all += "\n  " + text;
    EXPECT_EQ(connected, RESULT_OFFLINE) << all;
    EXPECT_TRUE(AnyContains(texts, "no socket for its status exchange could be bound on adapter 127.0.0.1: Too many open files"))
        << all;
    EXPECT_FALSE(AnyContains(texts, "Configuration Downloaded Success")) << all;
    EXPECT_FALSE(AnyContains(texts, "ZEL Motion Control API Version")) << all;
    EXPECT_FALSE(State().link.online);
    EXPECT_EQ(State().link.commandEndpoint, nullptr);
    EXPECT_EQ(State().link.cyclicEndpoint, nullptr);
    EXPECT_EQ(simulator->SessionId(), 0u);
    EXPECT_TRUE(simulator->ReceivedWithCode(0xD0D2).empty());
    EXPECT_EQ(zelCmdDataExchange(), RESULT_OFFLINE);
    EXPECT_EQ(zelCmdArm(7), RESULT_OFFLINE);

    DrainNotifications();
    Connect();
    EXPECT_NE(simulator->SessionId(), 0u);
}

// An online link whose status request cannot go out (here: its socket is gone)
// says so instead of RESULT_OK, and leaves the committed status as it was.
TEST_F(ConnectDescriptors, AnExchangeWhoseRequestIsNotSentIsNotOk) {
    StartSimulator();
    Connect();
    ASSERT_EQ(ExchangeUntil([] { return State().status.image.sessionId != 0; }), RESULT_OK);
    const StatusImage committed = State().status.image;
    platform::CloseSocket(State().link.cyclicEndpoint->socket);
    State().link.cyclicEndpoint->socket = platform::CLOSED_SOCKET;
    DrainNotifications();
    EXPECT_EQ(zelCmdDataExchange(), RESULT_NO_RESPONSE);
    const std::vector<std::string> texts = DrainNotifications();
    EXPECT_TRUE(AnyContains(texts, "ERROR: Data Exchange Failed. The status request could not be sent to 127.0.0.1"));
    EXPECT_EQ(std::memcmp(&State().status.image, &committed, sizeof committed), 0);
    EXPECT_TRUE(State().link.online);
}
