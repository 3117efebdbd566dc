/*
 * Wraps the system's IPv4 datagram calls behind a handle that carries the descriptor. A socket is
 * created, given its options, bound where a fixed port is wanted, then used to send and, usually
 * after WaitReadable, to receive, until its owner closes it. Nothing is kept between calls but the
 * descriptor and errno, so the error code has to be read before another system call overwrites it.
 */
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace trelk::platform {

namespace {
int Descriptor(SocketHandle socket) { return static_cast<int>(static_cast<std::uintptr_t>(socket)); }
// Descriptor 0 is valid, so a failed call maps to CLOSED_SOCKET, whose bits are all ones, and not
// to 0.
SocketHandle Handle(int fd) { return fd < 0 ? CLOSED_SOCKET : static_cast<SocketHandle>(static_cast<std::uintptr_t>(fd)); }

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    return to;
}
}  // namespace

// Both uses get the same socket here, so the parameter has no name.
SocketHandle CreateUdpSocket(SocketUse) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return Handle(fd);
}

bool AllowBroadcast(SocketHandle socket) {
    int on = 1;
    return ::setsockopt(Descriptor(socket), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

// Has to be called before BindSocket, as the system looks at the option while binding.
bool AllowAddressReuse(SocketHandle socket) {
    int on = 1;
    return ::setsockopt(Descriptor(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

bool BindSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in local = MakeAddress(address, port);
    return ::bind(Descriptor(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

void CloseSocket(SocketHandle socket) {
    if (socket != CLOSED_SOCKET) ::close(Descriptor(socket));
}

// After a bind to port 0 this is how the port the system picked is learned. Both outputs stay
// untouched on failure.
bool LocalEndpoint(SocketHandle socket, std::uint32_t& address, std::uint16_t& port) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(Descriptor(socket), reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
    address = local.sin_addr.s_addr;
    port = ntohs(local.sin_port);
    return true;
}

long SendTo(SocketHandle socket, std::uint32_t address, std::uint16_t port, const void* bytes, std::size_t length) {
    sockaddr_in to = MakeAddress(address, port);
    ssize_t sent = ::sendto(Descriptor(socket), bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return static_cast<long>(sent);
}

namespace {
// The kernel's timer slack (50 us by default) would stretch a short sleep several
// times over; waits this short are spent checking instead of sleeping.
constexpr long LONGEST_CHECKED_WAIT_MICROSECONDS = 100;

Readiness Poll(SocketHandle socket, const timespec& timeout) {
    // ppoll, not select: a caller may hold descriptors numbered beyond FD_SETSIZE.
    pollfd watched{Descriptor(socket), POLLIN, 0};
    int ready = ::ppoll(&watched, 1, &timeout, nullptr);
    if (ready < 0) return Readiness::Failed;
    if (ready == 0) return Readiness::Timeout;
    // An event without POLLIN, such as a pending socket error with nothing to read, ends the wait
    // as Failed.
    return (watched.revents & POLLIN) ? Readiness::Ready : Readiness::Failed;
}

long ElapsedMicroseconds(const timespec& since) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and still comes out right: from 1.999999 s to
    // 2.000001 s gives 1,000,000 - 999,998 = 2 microseconds.
    return (now.tv_sec - since.tv_sec) * 1'000'000L + (now.tv_nsec - since.tv_nsec) / 1000;
}
}  // namespace

// Long waits sleep in the kernel; short ones poll with a zero timeout in a loop, trading processor
// time for an end close to the requested one.
Readiness WaitReadable(SocketHandle socket, long timeoutMicroseconds) {
    if (timeoutMicroseconds > LONGEST_CHECKED_WAIT_MICROSECONDS) {
        // 2,500,000 microseconds become 2 s and 500,000,000 ns.
        return Poll(socket, timespec{timeoutMicroseconds / 1'000'000, (timeoutMicroseconds % 1'000'000) * 1000});
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const Readiness readiness = Poll(socket, timespec{0, 0});
        // The socket is polled before the clock is compared, so a timeout of 0 still makes one
        // check and finds a datagram already waiting.
        if (readiness != Readiness::Timeout || ElapsedMicroseconds(start) >= timeoutMicroseconds) return readiness;
    }
}

long ReceiveFrom(SocketHandle socket, void* buffer, std::size_t capacity, std::uint32_t* sourceAddress,
                 std::uint16_t* sourcePort) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    // MSG_TRUNC makes the call return the datagram's real length: 1500 bytes arriving for a
    // 512-byte buffer return 1500, which the next check turns into -1. MSG_DONTWAIT returns an
    // error at once when nothing is waiting, instead of blocking. An empty datagram gives 0, which
    // is not an error.
    ssize_t length = ::recvfrom(Descriptor(socket), buffer, capacity, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                &size);
    if (length < 0 || static_cast<std::size_t>(length) > capacity) return -1;
    if (sourceAddress) *sourceAddress = from.sin_addr.s_addr;
    if (sourcePort) *sourcePort = ntohs(from.sin_port);
    return static_cast<long>(length);
}

int LastSocketError() { return errno; }

namespace {
// strerror_r comes in two forms: the GNU one returns its text (which may not be the
// buffer), the XSI one fills the buffer and returns 0.
[[maybe_unused]] std::string ErrorText(const char* text, const char*, int) { return text != nullptr ? text : ""; }
[[maybe_unused]] std::string ErrorText(int result, const char* buffer, int error) {
    return result == 0 ? buffer : "error " + std::to_string(error);
}
}  // namespace

std::string SocketErrorText(int error) {
    char text[256] = {};
    // The return type of strerror_r selects the ErrorText overload at compile time; the other one
    // stays unused, hence the maybe_unused marks.
    return ErrorText(::strerror_r(error, text, sizeof text), text, error);
}

bool ParseIPv4(const char* text, std::uint32_t& address) {
    in_addr parsed{};
    // inet_pton returns 1 only for a valid address; otherwise the caller's address keeps its
    // value.
    if (text == nullptr || ::inet_pton(AF_INET, text, &parsed) != 1) return false;
    address = parsed.s_addr;
    return true;
}

}  // namespace trelk::platform
