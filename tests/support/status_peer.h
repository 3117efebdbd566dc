#pragma once
// Status replies made by the test itself, sent to the library's cyclic endpoint as
// the controller would send them: exact control over what arrives, and in which order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/controller_state.h"
#include "platform/udp_socket.h"

namespace trelk::test {

class StatusPeer {
public:
    explicit StatusPeer(const char* address = "127.0.0.1") {
        socket_ = platform::CreateUdpSocket();
        platform::ParseIPv4(address, address_);
        bound_ = platform::BindSocket(socket_, address_, 0);
    }
    ~StatusPeer() { platform::CloseSocket(socket_); }
    bool bound() const { return bound_; }

    // A reply of the open session, as the controller would build it.
    static StatusImage Reply() {
        StatusImage image{};
        image.header = 0xAFFCDCB5;
        image.replyCode = 0x4000D05F;
        image.sessionId = State().link.sessionId;
        return image;
    }

    void Send(const StatusImage& image, std::size_t length = sizeof(StatusImage)) {
        std::vector<std::uint8_t> bytes(length, 0);
        std::memcpy(bytes.data(), &image, std::min(length, sizeof image));
        SendBytes(bytes);
    }

    void SendBytes(const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(State().link.cyclicEndpoint);
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        ASSERT_TRUE(platform::LocalEndpoint(State().link.cyclicEndpoint->socket, address, port));
        ASSERT_EQ(platform::SendTo(socket_, address, port, bytes.data(), bytes.size()),
                  static_cast<long>(bytes.size()));
        ASSERT_EQ(platform::WaitReadable(State().link.cyclicEndpoint->socket, 1'000'000), platform::Readiness::Ready);
    }

private:
    platform::SocketHandle socket_;
    std::uint32_t address_ = 0;
    bool bound_ = false;
};

}  // namespace trelk::test
