#pragma once
// Plain IPv4 datagram sockets. Addresses are 32-bit values in network byte order,
// ports in host byte order.
#include <cstddef>
#include <cstdint>
#include <string>

namespace trelk::platform {

// An open socket, or CLOSED_SOCKET. Opaque and as wide as a pointer, whatever
// the system's own socket type is (a descriptor here, a pointer-sized handle there).
enum class SocketHandle : std::uintptr_t {};
inline constexpr SocketHandle CLOSED_SOCKET{~std::uintptr_t{0}};

// A socket for one request and its answer is sent from once: where the system
// would report an earlier send's unreachable peer as a failed receive on a lasting
// socket, it is not asked to stop (a failed receive only costs its wait a try).
enum class SocketUse { Lasting, OneRequest };
SocketHandle CreateUdpSocket(SocketUse use = SocketUse::Lasting);
// Sends to a broadcast address are refused unless the socket is allowed to make them.
bool AllowBroadcast(SocketHandle socket);
// Lets several sockets bind the same port (a simulator's discovery port).
bool AllowAddressReuse(SocketHandle socket);
bool BindSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port);
void CloseSocket(SocketHandle socket);

// Local address and port the socket is bound to.
bool LocalEndpoint(SocketHandle socket, std::uint32_t& address, std::uint16_t& port);

// Number of bytes the system accepted, or -1.
long SendTo(SocketHandle socket, std::uint32_t address, std::uint16_t port, const void* bytes, std::size_t length);

enum class Readiness { Ready, Timeout, Failed };
// Waits at most timeoutMicroseconds for a datagram to be readable.
Readiness WaitReadable(SocketHandle socket, long timeoutMicroseconds);

// Receives one datagram. Returns its length, or -1 on error; a datagram longer
// than capacity is consumed and reported as an error, never cut short.
long ReceiveFrom(SocketHandle socket, void* buffer, std::size_t capacity, std::uint32_t* sourceAddress,
                 std::uint16_t* sourcePort);

// The system's code for why the last socket call of this thread failed (errno,
// WSAGetLastError), to be read right after the failing call, and its text in the
// system's words ("Too many open files").
int LastSocketError();
std::string SocketErrorText(int error);

// Strict dotted-decimal conversion ("a.b.c.d"); false for anything else, the empty text included.
bool ParseIPv4(const char* text, std::uint32_t& address);

}  // namespace trelk::platform
