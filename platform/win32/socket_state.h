#pragma once
// What the Windows socket layer keeps beside each of its sockets: the event that
// the system sets when a datagram arrives, and the datagram that a readiness
// check took in and a receive has not yet handed out. A readiness check that
// takes the datagram in costs one socket call where checking and then receiving
// cost two, and a wait on the event ends the moment a datagram arrives.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace trelk::platform::win32 {

struct SocketState {
    HANDLE arrival = nullptr;  // auto-reset; set for every arrival after the last receive call
    bool holding = false;      // a datagram (or a failed receive) is held
    // The last receive took a datagram: more may wait behind it, and the system may
    // set the event for them only after a check would look at it.
    bool moreMayWait = false;
    long heldLength = 0;       // -1: the receive failed, the datagram is gone
    std::uint32_t heldSource = 0;
    std::uint16_t heldPort = 0;
    std::vector<char> heldBytes;

    SocketState() = default;
    SocketState(const SocketState&) = delete;
    SocketState& operator=(const SocketState&) = delete;
    ~SocketState();
};

// Keeps a state for a new socket, its arrival event registered with the system,
// which also makes the socket non-blocking; false when no event could be
// registered (the state then holds datagrams only).
bool AttachSocketState(SOCKET socket);
// The socket's state, or nullptr for a socket this layer did not create.
std::shared_ptr<SocketState> SocketStateOf(SOCKET socket);
void DetachSocketState(SOCKET socket);

}  // namespace trelk::platform::win32
