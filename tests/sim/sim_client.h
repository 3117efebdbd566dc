#pragma once
// A bare UDP peer of the simulator for its tests: it builds datagrams from
// offsets and reads the answers, without any of the library's code.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/udp_socket.h"

namespace trelk::sim::test {

using Bytes = std::vector<std::uint8_t>;

struct Reply {
    Bytes bytes;
    std::uint32_t sourceAddress = 0;
    std::uint16_t sourcePort = 0;
};

std::uint32_t Address(const std::string& text);

class Client {
public:
    explicit Client(const std::string& localAddress = "127.0.0.1");
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    std::uint16_t Port() const { return port_; }
    void SendTo(const std::string& address, std::uint16_t port, const Bytes& bytes) const;
    // To the simulator's command port on 127.0.0.1.
    void Send(const Bytes& bytes) const;
    std::optional<Reply> Receive(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const;
    // Sends and waits for the answer.
    std::optional<Reply> Exchange(const Bytes& bytes) const;

private:
    platform::SocketHandle socket_ = platform::CLOSED_SOCKET;
    std::uint16_t port_ = 0;
};

// Command datagrams: magic, code, then zero bytes up to `size`.
Bytes Command(std::uint32_t code, std::size_t size);
Bytes SessionOpen(std::uint32_t id, std::uint32_t cyclePeriod);
Bytes ArmRequest(bool arm, std::uint32_t sessionId);
Bytes StatusRequest(std::uint32_t outputs);
Bytes DacRequest(float volts);
Bytes MoveRequest(int axis, std::uint16_t type, float position, float speed, float acceleration, std::int32_t sequenceId);
Bytes AxisConfigRequest(int axis, const Bytes& record);
Bytes PidConfigRequest(int axis, const Bytes& record);

std::uint32_t ReplyCode(const Reply& reply);
std::uint32_t ErrorCode(const Reply& reply);

}  // namespace trelk::sim::test
