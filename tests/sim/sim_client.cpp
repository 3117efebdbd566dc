/*
 * Builds request datagrams field by field and carries them over one UDP socket per client. Each
 * builder starts from the zero-filled buffer that Command makes and stores its own values at fixed
 * offsets, so a field left unset goes out as zero. A failed bind or send is recorded as a test
 * failure without stopping the test, while silence comes back as an empty optional that the caller
 * has to check.
 */
#include "tests/sim/sim_client.h"

#include <gtest/gtest.h>

#include "sim/protocol.h"
#include "sim/wire.h"

namespace trelk::sim::test {

namespace p = protocol;

std::uint32_t Address(const std::string& text) {
    std::uint32_t address = 0;
    EXPECT_TRUE(platform::ParseIPv4(text.c_str(), address)) << text;
    return address;
}

// Port 0 lets the system pick a free port, so several clients can live side by side; LocalEndpoint
// then reads the chosen one back into port_.
Client::Client(const std::string& localAddress) {
    socket_ = platform::CreateUdpSocket();
    EXPECT_NE(socket_, platform::CLOSED_SOCKET);
    EXPECT_TRUE(platform::BindSocket(socket_, Address(localAddress), 0));
    std::uint32_t bound = 0;
    EXPECT_TRUE(platform::LocalEndpoint(socket_, bound, port_));
}

Client::~Client() { platform::CloseSocket(socket_); }

void Client::SendTo(const std::string& address, std::uint16_t port, const Bytes& bytes) const {
    EXPECT_EQ(platform::SendTo(socket_, Address(address), port, bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
}

void Client::Send(const Bytes& bytes) const { SendTo("127.0.0.1", p::COMMAND_PORT, bytes); }

std::optional<Reply> Client::Receive(std::chrono::milliseconds timeout) const {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    if (platform::WaitReadable(socket_, static_cast<long>(micros)) != platform::Readiness::Ready) return std::nullopt;
    Reply reply;
    // Larger than any UDP payload over IPv4 (65507 bytes), so no answer is cut short. The buffer
    // shrinks to the received length below, and an empty datagram still counts as a reply.
    reply.bytes.resize(70000);
    const long length =
        platform::ReceiveFrom(socket_, reply.bytes.data(), reply.bytes.size(), &reply.sourceAddress, &reply.sourcePort);
    if (length < 0) return std::nullopt;
    reply.bytes.resize(static_cast<std::size_t>(length));
    return reply;
}

// Takes the next datagram that arrives, whichever request it answers; a late reply to an earlier
// request would be returned here.
std::optional<Reply> Client::Exchange(const Bytes& bytes) const {
    Send(bytes);
    return Receive();
}

Bytes Command(std::uint32_t code, std::size_t size) {
    Bytes bytes(size, 0);
    wire::StoreU32(bytes, p::MAGIC_OFFSET, p::PACKET_MAGIC);
    wire::StoreU32(bytes, p::CODE_OFFSET, code);
    return bytes;
}

Bytes SessionOpen(std::uint32_t id, std::uint32_t cyclePeriod) {
    Bytes bytes = Command(p::code::SESSION, 32);
    wire::StoreU32(bytes, 8, id);
    wire::StoreU32(bytes, 12, cyclePeriod);
    return bytes;
}

Bytes ArmRequest(bool arm, std::uint32_t sessionId) {
    Bytes bytes = Command(p::code::ARM, 20);
    wire::StoreU16(bytes, 8, arm ? 1 : 0);
    if (arm) {
        wire::StoreU16(bytes, 10, 1);
        wire::StoreU32(bytes, 12, sessionId);
        wire::StoreU16(bytes, 16, 7);
    }
    return bytes;
}

Bytes StatusRequest(std::uint32_t outputs) {
    Bytes bytes = Command(p::code::STATUS, 156);
    wire::StoreU32(bytes, 8, outputs);
    return bytes;
}

Bytes DacRequest(float volts) {
    Bytes bytes = Command(p::code::DAC, 16);
    wire::StoreF32(bytes, 12, volts);
    return bytes;
}

// The parameters put speed before acceleration, but the datagram holds acceleration at 16 and
// speed at 20.
Bytes MoveRequest(int axis, std::uint16_t type, float position, float speed, float acceleration, std::int32_t sequenceId) {
    Bytes bytes = Command(p::code::MOVE, 28);
    wire::StoreU16(bytes, 8, type);
    wire::StoreU16(bytes, 10, static_cast<std::uint16_t>(axis));
    wire::StoreF32(bytes, 12, position);
    wire::StoreF32(bytes, 16, acceleration);
    wire::StoreF32(bytes, 20, speed);
    wire::StoreI32(bytes, 24, sequenceId);
    return bytes;
}

Bytes AxisConfigRequest(int axis, const Bytes& record) {
    Bytes bytes = Command(p::code::AXIS_CONFIG, 12);
    wire::StoreU16(bytes, 8, static_cast<std::uint16_t>(axis));
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

Bytes PidConfigRequest(int axis, const Bytes& record) {
    Bytes bytes = Command(p::code::PID_CONFIG, 12);
    wire::StoreU16(bytes, 8, static_cast<std::uint16_t>(axis));
    bytes.insert(bytes.end(), record.begin(), record.end());
    // Pads a short record with zeros up to the fixed request size, and would cut a longer one.
    bytes.resize(p::pid_config_request::SIZE, 0);
    return bytes;
}

std::uint32_t ReplyCode(const Reply& reply) { return wire::LoadU32(reply.bytes, 4); }
// Meaningful for a refusal; other replies use offset 8 differently, discovery for its address.
std::uint32_t ErrorCode(const Reply& reply) { return wire::LoadU32(reply.bytes, 8); }

}  // namespace trelk::sim::test
