/*
 * Owns one UDP socket on a port the system picks and builds the datagrams that pass through it. A
 * benchmark creates a peer, reads its port to learn where the other side must send, and then
 * exchanges byte vectors through it.
 */
#pragma once
// A plain UDP socket for the baselines the library's exchanges are measured against.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/udp_socket.h"

namespace trelk::bench {

class RawPeer {
public:
    explicit RawPeer(const char* address = "127.0.0.1") {
        socket_ = platform::CreateUdpSocket();
        platform::ParseIPv4(address, address_);
        // Port 0 asks the system for a free port, so several peers can exist side by side; port()
        // reads back which one was given.
        platform::BindSocket(socket_, address_, 0);
    }
    ~RawPeer() { platform::CloseSocket(socket_); }
    // A copy would close the same socket a second time in its destructor.
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    platform::SocketHandle socket() const { return socket_; }
    std::uint16_t port() const {
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        platform::LocalEndpoint(socket_, address, port);
        return port;
    }
    long SendTo(std::uint32_t address, std::uint16_t port, const std::vector<std::uint8_t>& bytes) const {
        return platform::SendTo(socket_, address, port, bytes.data(), bytes.size());
    }
    // Blocking receive: waits as long as it takes for one datagram.
    long ReceiveBlocking(std::vector<std::uint8_t>& buffer) const {
        platform::WaitReadable(socket_, 1'000'000);
        return platform::ReceiveFrom(socket_, buffer.data(), buffer.size(), nullptr, nullptr);
    }
    long ReceiveNow(std::vector<std::uint8_t>& buffer) const {
        return platform::ReceiveFrom(socket_, buffer.data(), buffer.size(), nullptr, nullptr);
    }

private:
    platform::SocketHandle socket_;
    std::uint32_t address_ = 0;
};

// The length must be at least 8: the magic fills bytes 0 to 3 and the code bytes 4 to 7, both in
// the host's byte order. The rest stays zero.
inline std::vector<std::uint8_t> Datagram(std::size_t length, std::uint32_t code) {
    std::vector<std::uint8_t> bytes(length, 0);
    const std::uint32_t magic = 0xAFFCDCB5;
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &code, 4);
    return bytes;
}

}  // namespace trelk::bench
