/*
 * Times one UDP datagram to the loopback controller and its answer over Winsock. The constructor
 * starts Winsock before it creates the socket, and open_ turns true only once both have succeeded,
 * so IsOpen must hold before Once is called.
 */
#include <winsock2.h>
#include <windows.h>

#include <chrono>

#include "bench/acknowledged/raw_round_trip.h"

namespace trelk::bench {

RawRoundTrip::RawRoundTrip(std::uint16_t controllerPort) : port_(controllerPort) {
    WSADATA started;
    if (::WSAStartup(MAKEWORD(2, 2), &started) != 0) return;
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket == INVALID_SOCKET) return;
    // Winsock takes this timeout as a DWORD of milliseconds, not as a timeval.
    const DWORD patienceMs = 1000;  // an answer lost is a failed run, not a hang
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patienceMs), sizeof patienceMs);
    socket_ = static_cast<std::uintptr_t>(socket);
    open_ = true;
}

RawRoundTrip::~RawRoundTrip() {
    if (open_) ::closesocket(static_cast<SOCKET>(socket_));
}

double RawRoundTrip::Once(const std::uint8_t* datagram, std::size_t length) {
    const SOCKET socket = static_cast<SOCKET>(socket_);
    sockaddr_in controller{};
    controller.sin_family = AF_INET;
    controller.sin_port = ::htons(port_);
    controller.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    char answer[1200];
    // The address is built before the clock starts, so only the send and the receive are timed.
    const auto start = std::chrono::steady_clock::now();
    ::sendto(socket, reinterpret_cast<const char*>(datagram), static_cast<int>(length), 0,
             reinterpret_cast<const sockaddr*>(&controller), sizeof controller);
    if (::recv(socket, answer, sizeof answer, 0) <= 0) return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace trelk::bench
