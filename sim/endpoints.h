#pragma once
// The simulator's sockets: the command socket on the served address, the
// discovery socket on that network's broadcast address, the discovery port of the
// served address itself (a host that names the controller's address, or reaches
// it through a router, sends its discovery request there), and optionally a
// socket on another local address from which answers leave (a spoofed sender).
#include <cstdint>
#include <string>

#include "platform/udp_socket.h"

namespace trelk::sim {

// The address a host broadcasts the discovery request to: the served address
// with its last octet 255, whatever the netmask.
std::uint32_t DiscoveryAddressFor(std::uint32_t networkOrderAddress);
// A socket on the discovery port of that address's network, bound with address
// reuse so that several controllers of one network can listen there.
platform::SocketHandle OpenDiscoverySocket(std::uint32_t networkOrderAddress);

class Endpoints {
public:
    Endpoints() = default;
    ~Endpoints();
    Endpoints(const Endpoints&) = delete;
    Endpoints& operator=(const Endpoints&) = delete;

    // Binds the command socket and the served address's discovery port and, when
    // asked, the broadcast discovery socket; on failure none stays open.
    bool Open(std::uint32_t networkOrderAddress, bool listenForDiscovery = true);
    // Closes the command and discovery sockets; the answering address stays.
    void Close();

    // Answers leave from `address` (system-chosen port) until it is cleared with "".
    bool AnswerFrom(const std::string& address);

    platform::SocketHandle Command() const { return command_; }
    platform::SocketHandle Discovery() const { return discovery_; }
    platform::SocketHandle DirectDiscovery() const { return directDiscovery_; }
    // The socket that answers are sent from.
    platform::SocketHandle Answering() const {
        return spoofed_ != platform::CLOSED_SOCKET ? spoofed_ : command_;
    }

private:
    platform::SocketHandle command_ = platform::CLOSED_SOCKET;
    platform::SocketHandle discovery_ = platform::CLOSED_SOCKET;
    platform::SocketHandle directDiscovery_ = platform::CLOSED_SOCKET;
    platform::SocketHandle spoofed_ = platform::CLOSED_SOCKET;
};

}  // namespace trelk::sim
