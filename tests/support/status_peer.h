#pragma once
// Status replies made by the test itself, sent to the library's cyclic endpoint as
// the controller would send them: exact control over what arrives, and in which order.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "base/controller_state.h"
#include "base/wire.h"
#include "platform/udp_socket.h"
#include "tests/support/default_context.h"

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

    // The first length bytes of the reply, little-endian as the controller sends it.
    void Send(const StatusImage& image, std::size_t length = sizeof(StatusImage)) {
        std::vector<std::uint8_t> bytes = Encode(image);
        bytes.resize(length, 0);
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
    static std::vector<std::uint8_t> Encode(const StatusImage& image) {
        std::vector<std::uint8_t> bytes(sizeof image, 0);
#define TRELK_PUT(field) wire::Put(bytes, offsetof(StatusImage, field), image.field)
        TRELK_PUT(header);
        TRELK_PUT(replyCode);
        TRELK_PUT(armed);
        TRELK_PUT(span10);
        TRELK_PUT(sequenceId);
        TRELK_PUT(span44);
        TRELK_PUT(position);
        TRELK_PUT(span108);
        TRELK_PUT(encoderCount);
        TRELK_PUT(followError);
        TRELK_PUT(span248);
        TRELK_PUT(digitalInputsLow);
        TRELK_PUT(digitalInputsHigh);
        TRELK_PUT(digitalOutputs);
        TRELK_PUT(span304);
        TRELK_PUT(sessionId);
        TRELK_PUT(vectorLevel);
        TRELK_PUT(bufferSize);
        TRELK_PUT(span320);
        TRELK_PUT(statusFlags);
        TRELK_PUT(faultFlags);
        TRELK_PUT(span332);
        TRELK_PUT(homeFlags);
        TRELK_PUT(span338);
#undef TRELK_PUT
        return bytes;
    }

    platform::SocketHandle socket_;
    std::uint32_t address_ = 0;
    bool bound_ = false;
};

}  // namespace trelk::test
