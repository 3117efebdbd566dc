/*
 * Times one UDP datagram to the loopback controller and its answer over POSIX sockets. The
 * constructor opens the one socket that every Once call reuses; if that fails, open_ stays false,
 * so IsOpen must be checked before Once.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>

#include "bench/acknowledged/raw_round_trip.h"

namespace trelk::bench {

RawRoundTrip::RawRoundTrip(std::uint16_t controllerPort) : port_(controllerPort) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) return;
    const timeval patience{1, 0};  // an answer lost is a failed run, not a hang
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    // Descriptor 0 is valid, so open_ and not socket_ tells whether there is a socket.
    socket_ = static_cast<std::uintptr_t>(fd);
    open_ = true;
}

RawRoundTrip::~RawRoundTrip() {
    if (open_) ::close(static_cast<int>(socket_));
}

double RawRoundTrip::Once(const std::uint8_t* datagram, std::size_t length) {
    const int fd = static_cast<int>(socket_);
    sockaddr_in controller{};
    controller.sin_family = AF_INET;
    controller.sin_port = htons(port_);
    controller.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    unsigned char answer[1200];
    const auto start = std::chrono::steady_clock::now();
    ::sendto(fd, datagram, length, 0, reinterpret_cast<const sockaddr*>(&controller), sizeof controller);
    // A timeout gives -1 here and an empty datagram gives 0; both count as no answer.
    if (::recv(fd, answer, sizeof answer, 0) <= 0) return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace trelk::bench
