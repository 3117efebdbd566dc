/*
 * Answers two IPv4 questions through the socket layer, which each function starts first: the
 * address behind a name, and the local address the system would send from to reach a destination.
 * Addresses go in and out in network byte order, and false means no answer.
 */
#include "platform/address_lookup.h"

#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include "platform/win32/startup.h"

namespace trelk::platform {

bool ResolveIPv4Name(const char* name, std::uint32_t& address) {
    win32::StartSocketLayer();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // Only the first result is read; on failure the caller's address stays untouched.
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

bool RouteSourceAddress(std::uint32_t destination, std::uint32_t& source) {
    win32::StartSocketLayer();
    // Connecting a datagram socket sends nothing; it only asks the routing table.
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    // Any nonzero port would do, since nothing is sent; connect refuses port 0.
    to.sin_port = ::htons(9);
    sockaddr_in local{};
    int size = sizeof local;
    const bool routed = ::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                        ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size) == 0;
    ::closesocket(socket);
    if (routed) source = local.sin_addr.s_addr;
    return routed && source != 0;
}

}  // namespace trelk::platform
