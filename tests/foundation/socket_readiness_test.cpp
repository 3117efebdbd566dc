// Readiness checks, waits and receives of the OS layer, the same on every OS: a
// check never loses or reorders a datagram, however often it is repeated and
// whatever waited behind the one received; a long wait ends when a datagram
// arrives and never reports one that is gone; closing a socket forgets what it had.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/udp_socket.h"

using namespace trelk;
using platform::Readiness;

namespace trelk::platform {
void PrintTo(Readiness readiness, std::ostream* out) {
    *out << (readiness == Readiness::Ready ? "Ready" : readiness == Readiness::Timeout ? "Timeout" : "Failed");
}
}  // namespace trelk::platform

namespace {
constexpr long CHECK_MICROSECONDS = 10;  // the library's readiness check
constexpr long LONG_WAIT_MICROSECONDS = 5'000'000;

// A socket bound to loopback with a port of the system's choice.
class BoundSocket {
public:
    BoundSocket() {
        platform::ParseIPv4("127.0.0.1", loopback_);
        socket_ = platform::CreateUdpSocket();
        EXPECT_TRUE(platform::BindSocket(socket_, loopback_, 0));
        std::uint32_t address = 0;
        EXPECT_TRUE(platform::LocalEndpoint(socket_, address, port_));
    }
    ~BoundSocket() { Close(); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    platform::SocketHandle handle() const { return socket_; }
    std::uint16_t port() const { return port_; }
    void Close() {
        platform::CloseSocket(socket_);
        socket_ = platform::CLOSED_SOCKET;
    }
    void SendTo(const BoundSocket& to, const std::string& text) const {
        ASSERT_EQ(platform::SendTo(socket_, loopback_, to.port(), text.data(), text.size()),
                  static_cast<long>(text.size()));
    }
    // The next datagram's text, or "(length N)" when the receive reports N bytes or fails.
    std::string Receive(std::size_t capacity = 2048, std::uint16_t* sourcePort = nullptr) const {
        std::vector<char> buffer(capacity);
        const long length = platform::ReceiveFrom(socket_, buffer.data(), capacity, nullptr, sourcePort);
        if (length < 0) return "(length " + std::to_string(length) + ")";
        return std::string(buffer.data(), static_cast<std::size_t>(length));
    }

private:
    std::uint32_t loopback_ = 0;
    std::uint16_t port_ = 0;
    platform::SocketHandle socket_;
};
}  // namespace

TEST(SocketReadiness, EveryQueuedDatagramIsSeenByACheckAndReceivedInOrder) {
    BoundSocket receiver, sender;
    std::vector<std::string> texts = {"one", "", "the third and longest"};  // an empty datagram is one too
    for (int i = 0; i < 40; ++i) texts.push_back("flood " + std::to_string(i));
    for (const std::string& text : texts) sender.SendTo(receiver, text);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_EQ(platform::WaitReadable(receiver.handle(), CHECK_MICROSECONDS), Readiness::Ready);
        std::uint16_t sourcePort = 0;
        EXPECT_EQ(receiver.Receive(2048, &sourcePort), text);
        EXPECT_EQ(sourcePort, sender.port());
    }
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), CHECK_MICROSECONDS), Readiness::Timeout);
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), 0), Readiness::Timeout);
}

TEST(SocketReadiness, RepeatedChecksAndWaitsKeepTheDatagramForTheReceive) {
    BoundSocket receiver, sender;
    sender.SendTo(receiver, "kept");
    sender.SendTo(receiver, "behind it");
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), CHECK_MICROSECONDS), Readiness::Ready);
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), 0), Readiness::Ready);
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), LONG_WAIT_MICROSECONDS), Readiness::Ready);
    EXPECT_EQ(receiver.Receive(), "kept");
    // The one behind the received datagram, found by a long wait as by a check.
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), LONG_WAIT_MICROSECONDS), Readiness::Ready);
    EXPECT_EQ(receiver.Receive(), "behind it");
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), CHECK_MICROSECONDS), Readiness::Timeout);
}

TEST(SocketReadiness, TooLittleRoomConsumesTheDatagramAndFailsTheReceive) {
    BoundSocket receiver, sender;
    sender.SendTo(receiver, std::string(100, 'x'));
    sender.SendTo(receiver, "next");
    ASSERT_EQ(platform::WaitReadable(receiver.handle(), CHECK_MICROSECONDS), Readiness::Ready);
    EXPECT_EQ(receiver.Receive(10), "(length -1)");
    ASSERT_EQ(platform::WaitReadable(receiver.handle(), CHECK_MICROSECONDS), Readiness::Ready);
    EXPECT_EQ(receiver.Receive(10), "next");
}

// A wait that ran out, or one after the datagram was received, reports no datagram
// although one arrived since the socket last found nothing.
TEST(SocketReadiness, ALongWaitReportsNoDatagramThatIsGone) {
    BoundSocket receiver, sender;
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), 20'000), Readiness::Timeout);
    sender.SendTo(receiver, "taken by a check");
    ASSERT_EQ(platform::WaitReadable(receiver.handle(), CHECK_MICROSECONDS), Readiness::Ready);
    EXPECT_EQ(receiver.Receive(), "taken by a check");
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), 20'000), Readiness::Timeout);
    EXPECT_EQ(platform::WaitReadable(receiver.handle(), CHECK_MICROSECONDS), Readiness::Timeout);
}

TEST(SocketReadiness, ALongWaitEndsWhenADatagramArrives) {
    BoundSocket receiver, sender;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sender.SendTo(receiver, "late");
    });
    const auto start = std::chrono::steady_clock::now();
    const Readiness readiness = platform::WaitReadable(receiver.handle(), LONG_WAIT_MICROSECONDS);
    const auto waited = std::chrono::steady_clock::now() - start;
    later.join();
    ASSERT_EQ(readiness, Readiness::Ready);
    EXPECT_LT(waited, std::chrono::microseconds(LONG_WAIT_MICROSECONDS) / 2);  // ended by the arrival, not the timeout
    EXPECT_EQ(receiver.Receive(), "late");
}

// The system may hand the closed socket's number to the next one.
TEST(SocketReadiness, ClosingForgetsWhatTheSocketHad) {
    for (int round = 0; round < 4; ++round) {
        BoundSocket receiver, sender;
        sender.SendTo(receiver, "left behind");
        ASSERT_EQ(platform::WaitReadable(receiver.handle(), CHECK_MICROSECONDS), Readiness::Ready);
        receiver.Close();
        BoundSocket fresh;
        EXPECT_EQ(platform::WaitReadable(fresh.handle(), CHECK_MICROSECONDS), Readiness::Timeout)
            << "a new socket reports a datagram of a closed one";
    }
}
