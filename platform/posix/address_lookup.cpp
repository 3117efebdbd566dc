/*
 * Answers both questions through the system's own resolver and routing table, keeping nothing
 * between calls.
 */
#include "platform/address_lookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace trelk::platform {

bool ResolveIPv4Name(const char* name, std::uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type, so the resolver does not list the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    // The AF_INET hint makes this cast valid; s_addr is already in network byte order.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

bool RouteSourceAddress(std::uint32_t destination, std::uint32_t& source) {
    // Connecting a datagram socket sends nothing; it only asks the routing table.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    to.sin_port = htons(9);
    sockaddr_in local{};
    socklen_t size = sizeof local;
    const bool routed = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0;
    ::close(fd);
    if (routed) source = local.sin_addr.s_addr;
    return routed && source != 0;
}

}  // namespace trelk::platform
