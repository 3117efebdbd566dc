// Waiting for a command's acknowledgement, against a peer socket on loopback.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "link/acknowledgement.h"
#include "link/reply_check.h"
#include "link/udp_endpoint.h"
#include "platform/udp_socket.h"
#include "tests/support/default_context.h"
#include "tests/support/notification_reader.h"
#include "tests/support/private_network.h"

using namespace trelk;
using trelk::test::DrainNotifications;

namespace {

// Sends hand-made datagrams over loopback and checks what AwaitAcknowledgement makes of them. The
// fixture opens the endpoint, binds a peer to the same address and drains old notifications, so a
// test sees only its own. Tests run on one thread: they queue datagrams first and await
// afterwards, calling WaitQueued in between where the tries are too few to cover a late arrival.
constexpr std::uint32_t CODE = 0xD032;

// Plays the controller's side: a socket that answers the endpoint under test.
class Peer {
public:
    // Port 0 lets the system pick a free one. The outcome of the bind is kept for SetUp to assert,
    // because a fatal assertion cannot be used in a constructor.
    explicit Peer(const char* address) {
        socket_ = platform::CreateUdpSocket();
        platform::ParseIPv4(address, address_);
        bound_ = platform::BindSocket(socket_, address_, 0);
    }
    ~Peer() { platform::CloseSocket(socket_); }
    bool bound() const { return bound_; }
    std::uint32_t address() const { return address_; }
    void Send(const UdpEndpoint& to, std::uint32_t word0, std::uint32_t code, std::uint32_t errorCode) {
        // Three words are filled: the first word at offset 0, the command code with its flags at
        // 4, the error code at 8. The last four bytes stay zero.
        std::uint8_t datagram[16] = {};
        wire::StoreU32(datagram, 0, word0);
        wire::StoreU32(datagram, 4, code);
        wire::StoreU32(datagram, 8, errorCode);
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        // Asks the socket for its own address and port, so no test depends on a fixed port number.
        platform::LocalEndpoint(to.socket, address, port);
        ASSERT_EQ(platform::SendTo(socket_, address, port, datagram, sizeof datagram), 16);
    }

private:
    platform::SocketHandle socket_;
    std::uint32_t address_ = 0;
    bool bound_ = false;
};

class Acknowledgement : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenEndpoint(endpoint_, "127.0.0.1"));
        ASSERT_TRUE(controller_.bound());
        DrainNotifications();
    }
    void TearDown() override { platform::CloseSocket(endpoint_.socket); }
    // Lets queued datagrams reach the endpoint's receive queue before the await starts.
    void WaitQueued() { ASSERT_EQ(platform::WaitReadable(endpoint_.socket, 1'000'000), platform::Readiness::Ready); }
    AwaitResult Await(int tries) {
        return AwaitAcknowledgement(&endpoint_, buffer_.data(), CODE, tries, errorCode_, controller_.address());
    }

    UdpEndpoint endpoint_;
    Peer controller_{"127.0.0.1"};
    std::array<std::uint8_t, MAX_REPLY_LENGTH> buffer_{};
    // A marker value that shows whether the await wrote an error code at all.
    std::uint32_t errorCode_ = 0xDEAD;
};

}  // namespace

// Zero tries still means one poll, and the error code is passed on with an acknowledgement too,
// not just with a refusal.
TEST_F(Acknowledgement, QueuedAnswerIsTakenAtTheFirstPoll) {
    controller_.Send(endpoint_, PACKET_MAGIC, CODE | ACK_FLAG, 17);
    WaitQueued();
    EXPECT_EQ(Await(0), AWAIT_ACKNOWLEDGED);
    EXPECT_EQ(errorCode_, 17u);
    EXPECT_TRUE(DrainNotifications().empty());
}

TEST_F(Acknowledgement, RefusalCarriesTheControllersErrorCode) {
    controller_.Send(endpoint_, PACKET_MAGIC, CODE | REFUSED_FLAGS, 315);
    // No WaitQueued is needed here: 100 tries leave time for the datagram to arrive.
    EXPECT_EQ(Await(100), AWAIT_REFUSED);
    EXPECT_EQ(errorCode_, 315u);
    EXPECT_EQ(ResultFromAwait(AWAIT_REFUSED), RESULT_CONTROLLER_ERROR);
}

TEST_F(Acknowledgement, NoTriesPollsOnceThenGivesUp) {
    EXPECT_EQ(Await(0), AWAIT_NO_RESPONSE);
    EXPECT_EQ(errorCode_, 0xDEADu);  // not written
    EXPECT_EQ(DrainNotifications(), std::vector<std::string>{"ERROR: No response from controller"});
    EXPECT_EQ(ResultFromAwait(AWAIT_NO_RESPONSE), RESULT_NO_RESPONSE);
}

TEST_F(Acknowledgement, EachUnrelatedDatagramCostsATry) {
    controller_.Send(endpoint_, PACKET_MAGIC, 0xD014 | ACK_FLAG, 0);  // late answer to an earlier command
    controller_.Send(endpoint_, PACKET_MAGIC, CODE, 0);                // neither flag
    // The code matches, but this bit alone marks neither an acknowledgement nor a refusal.
    controller_.Send(endpoint_, PACKET_MAGIC, CODE | 0x20000000, 0);
    controller_.Send(endpoint_, PACKET_MAGIC, CODE | ACK_FLAG, 0);
    WaitQueued();
    // Two tries make three polls, the first and one per try, and the three unrelated datagrams use
    // them up. The next call's single poll then finds the fourth.
    EXPECT_EQ(Await(2), AWAIT_NO_RESPONSE);
    EXPECT_EQ(Await(0), AWAIT_ACKNOWLEDGED);  // the answer is still queued behind them
}

// Matching rests on the code word and the sender's address; the first word is not compared.
TEST_F(Acknowledgement, AnyFirstWordIsAccepted) {
    controller_.Send(endpoint_, 0x12345678, CODE | ACK_FLAG, 0);
    EXPECT_EQ(Await(100), AWAIT_ACKNOWLEDGED);
}

TEST_F(Acknowledgement, MatchingAnswerFromAnotherAddressIsDropped) {
    if (const char* why = trelk::test::SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    Peer impostor("127.0.0.2");
    ASSERT_TRUE(impostor.bound());
    // Sent ahead of the real answer: if the source were not checked, the await would end as
    // refused with code 99.
    impostor.Send(endpoint_, PACKET_MAGIC, CODE | REFUSED_FLAGS, 99);
    controller_.Send(endpoint_, PACKET_MAGIC, CODE | ACK_FLAG, 0);
    EXPECT_EQ(Await(100), AWAIT_ACKNOWLEDGED);
    EXPECT_EQ(errorCode_, 0u);
}

TEST_F(Acknowledgement, ClosedEndpointGivesNoResponseAfterItsTries) {
    // Never opened, so there is no socket to receive on. The await must still end, with one
    // notification for the whole wait and not one per try.
    UdpEndpoint closed;
    EXPECT_EQ(AwaitAcknowledgement(&closed, buffer_.data(), CODE, 3, errorCode_, controller_.address()),
              AWAIT_NO_RESPONSE);
    EXPECT_EQ(DrainNotifications(), std::vector<std::string>{"ERROR: No response from controller"});
}

TEST_F(Acknowledgement, OversizedDatagramIsNoAnswer) {
    std::uint8_t big[1300] = {};
    // The code word is a valid acknowledgement, which leaves the length of 1300 bytes as the
    // reason for rejecting it.
    wire::StoreU32(big, 4, CODE | ACK_FLAG);
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    platform::LocalEndpoint(endpoint_.socket, address, port);
    platform::SocketHandle sender = platform::CreateUdpSocket();
    // Bound to the controller's address so that the datagram passes the source check and is judged
    // on its size.
    platform::BindSocket(sender, controller_.address(), 0);
    ASSERT_EQ(platform::SendTo(sender, address, port, big, sizeof big), 1300);
    platform::CloseSocket(sender);
    WaitQueued();
    EXPECT_EQ(Await(0), AWAIT_NO_RESPONSE);
}
