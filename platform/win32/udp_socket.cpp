#include "platform/udp_socket.h"

#include <winsock2.h>
#include <mswsock.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/win32/socket_state.h"
#include "platform/win32/startup.h"

namespace trelk::platform {

namespace {
SOCKET Native(SocketHandle socket) { return static_cast<SOCKET>(static_cast<std::uintptr_t>(socket)); }
SocketHandle Handle(SOCKET socket) {
    return socket == INVALID_SOCKET ? CLOSED_SOCKET : static_cast<SocketHandle>(static_cast<std::uintptr_t>(socket));
}

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = ::htons(port);
    return to;
}

bool EnableOption(SocketHandle socket, int option) {
    const BOOL on = TRUE;
    return ::setsockopt(Native(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&on), sizeof on) == 0;
}
}  // namespace

SocketHandle CreateUdpSocket(SocketUse use) {
    win32::StartSocketLayer();
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) return CLOSED_SOCKET;
    // An ICMP port-unreachable answering an earlier send would otherwise fail the
    // next receive with a connection reset, as if the socket had broken. A socket
    // of one request has no later send to spoil (and the call costs a round trip
    // to wine's server per command).
    if (use == SocketUse::Lasting) {
        BOOL reportResets = FALSE;
        DWORD returned = 0;
        ::WSAIoctl(socket, SIO_UDP_CONNRESET, &reportResets, sizeof reportResets, nullptr, 0, &returned, nullptr,
                   nullptr);
    }
    // Receives never wait: a receive follows a readiness wait and must not hang when
    // the datagram it saw is gone. Registering the arrival event makes the socket
    // non-blocking; without it, it is made so here.
    if (!win32::AttachSocketState(socket)) {
        u_long nonBlocking = 1;
        ::ioctlsocket(socket, FIONBIO, &nonBlocking);
    }
    return Handle(socket);
}

bool AllowBroadcast(SocketHandle socket) { return EnableOption(socket, SO_BROADCAST); }

bool AllowAddressReuse(SocketHandle socket) { return EnableOption(socket, SO_REUSEADDR); }

bool BindSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    const sockaddr_in local = MakeAddress(address, port);
    return ::bind(Native(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

void CloseSocket(SocketHandle socket) {
    if (socket == CLOSED_SOCKET) return;
    ::closesocket(Native(socket));
    win32::DetachSocketState(Native(socket));
}

bool LocalEndpoint(SocketHandle socket, std::uint32_t& address, std::uint16_t& port) {
    sockaddr_in local{};
    int size = sizeof local;
    if (::getsockname(Native(socket), reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
    address = local.sin_addr.s_addr;
    port = ::ntohs(local.sin_port);
    return true;
}

long SendTo(SocketHandle socket, std::uint32_t address, std::uint16_t port, const void* bytes, std::size_t length) {
    if (length > static_cast<std::size_t>(INT_MAX)) return -1;
    const sockaddr_in to = MakeAddress(address, port);
    const int sent = ::sendto(Native(socket), static_cast<const char*>(bytes), static_cast<int>(length), 0,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == SOCKET_ERROR ? -1 : static_cast<long>(sent);
}

namespace {
// A wait this short is shorter than any timer tick: it is spent checking.
constexpr long LONGEST_CHECKED_WAIT_MICROSECONDS = 100;
// Room for the longest IPv4 datagram, so that a held one is never cut short.
constexpr int LONGEST_DATAGRAM = 65'536;

Readiness Select(SOCKET socket, long timeoutMicroseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval timeout{timeoutMicroseconds / 1'000'000, timeoutMicroseconds % 1'000'000};
    const int ready = ::select(0, &readable, nullptr, nullptr, &timeout);
    if (ready == SOCKET_ERROR) return Readiness::Failed;
    return ready == 0 ? Readiness::Timeout : Readiness::Ready;
}

long long MicrosecondsSince(const LARGE_INTEGER& start, const LARGE_INTEGER& frequency) {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return (now.QuadPart - start.QuadPart) * 1'000'000LL / frequency.QuadPart;
}

// Receiving for a check: one call either finds nothing or takes the datagram in,
// to be handed out by the next receive. A failed receive is held as well, since
// the datagram it concerned is gone, as a receive after a readiness check reports.
Readiness TakeIn(SOCKET socket, win32::SocketState& state) {
    if (state.holding) return Readiness::Ready;
    if (state.heldBytes.empty()) state.heldBytes.resize(LONGEST_DATAGRAM);
    sockaddr_in from{};
    int size = sizeof from;
    const int length = ::recvfrom(socket, state.heldBytes.data(), LONGEST_DATAGRAM, 0,
                                  reinterpret_cast<sockaddr*>(&from), &size);
    if (length == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        // Nothing waiting, or a socket not yet bound, which nothing can reach.
        if (error == WSAEWOULDBLOCK || error == WSAEINVAL) {
            state.moreMayWait = false;
            return Readiness::Timeout;
        }
        if (error == WSAENOTSOCK) return Readiness::Failed;
    }
    state.moreMayWait = true;
    state.holding = true;
    state.heldLength = length == SOCKET_ERROR ? -1 : length;
    state.heldSource = from.sin_addr.s_addr;
    state.heldPort = ::ntohs(from.sin_port);
    return Readiness::Ready;
}

// The arrival event is set for every datagram that arrived after the last receive
// call found nothing: while it is clear, nothing is waiting and the socket need not
// be asked. After a receive that took a datagram the socket itself is asked, since
// the event for the datagrams behind it may be set only later (under wine).
Readiness CheckOnce(SOCKET socket, win32::SocketState* state) {
    if (state == nullptr) return Select(socket, 0);
    // The bytes waiting (FIONREAD) would not tell an empty datagram from none.
    if (state->arrival == nullptr || state->moreMayWait) return TakeIn(socket, *state);
    const DWORD signalled = ::WaitForSingleObject(state->arrival, 0);
    if (signalled == WAIT_TIMEOUT) return Readiness::Timeout;
    if (signalled != WAIT_OBJECT_0) return Readiness::Failed;
    return TakeIn(socket, *state);
}

Readiness CheckFor(SOCKET socket, win32::SocketState* state, long timeoutMicroseconds) {
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    for (;;) {
        const Readiness readiness = CheckOnce(socket, state);
        if (readiness != Readiness::Timeout || MicrosecondsSince(start, frequency) >= timeoutMicroseconds)
            return readiness;
    }
}

// The system sets the arrival event for every datagram that arrives after the last
// receive call (and again after a receive that leaves datagrams waiting), so a wait
// on it ends the moment one arrives. A set event whose datagram a check already
// took in finds nothing and waits on.
Readiness AwaitArrival(SOCKET socket, win32::SocketState& state, long timeoutMicroseconds) {
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    for (;;) {
        const long long left = timeoutMicroseconds - MicrosecondsSince(start, frequency);
        if (left <= 0) return Readiness::Timeout;
        const DWORD waited = ::WaitForSingleObject(state.arrival, static_cast<DWORD>((left + 999) / 1000));
        if (waited == WAIT_TIMEOUT) continue;
        if (waited != WAIT_OBJECT_0) return Readiness::Failed;
        const Readiness readiness = TakeIn(socket, state);
        if (readiness != Readiness::Timeout) return readiness;
    }
}
}  // namespace

// A check (up to LONGEST_CHECKED_WAIT_MICROSECONDS) receives only when the arrival
// event says that a datagram is there, or after one was taken; a
// longer wait waits on the event, at the resolution of the system timer (1 ms once
// UseFineTimer ran), and takes the datagram in when it comes. A datagram taken in is
// held for the next receive. Sockets without an event wait in select().
Readiness WaitReadable(SocketHandle socket, long timeoutMicroseconds) {
    if (socket == CLOSED_SOCKET) return Readiness::Failed;
    const SOCKET native = Native(socket);
    const std::shared_ptr<win32::SocketState> state = win32::SocketStateOf(native);
    if (state != nullptr && state->holding) return Readiness::Ready;
    if (timeoutMicroseconds <= LONGEST_CHECKED_WAIT_MICROSECONDS) return CheckFor(native, state.get(), timeoutMicroseconds);
    win32::UseFineTimer();
    if (state == nullptr || state->arrival == nullptr) return Select(native, timeoutMicroseconds);
    if (state->moreMayWait) {
        // One waiting behind the last datagram received is taken now, not when its event comes.
        const Readiness waiting = CheckOnce(native, state.get());
        if (waiting != Readiness::Timeout) return waiting;
    }
    return AwaitArrival(native, *state, timeoutMicroseconds);
}

namespace {
long HandOut(win32::SocketState& state, void* buffer, std::size_t capacity, std::uint32_t* sourceAddress,
             std::uint16_t* sourcePort) {
    state.holding = false;
    // Like a receive into too little room: the datagram is consumed and fails.
    if (state.heldLength < 0 || static_cast<std::size_t>(state.heldLength) > capacity) return -1;
    std::memcpy(buffer, state.heldBytes.data(), static_cast<std::size_t>(state.heldLength));
    if (sourceAddress) *sourceAddress = state.heldSource;
    if (sourcePort) *sourcePort = state.heldPort;
    return state.heldLength;
}
}  // namespace

long ReceiveFrom(SocketHandle socket, void* buffer, std::size_t capacity, std::uint32_t* sourceAddress,
                 std::uint16_t* sourcePort) {
    const std::shared_ptr<win32::SocketState> state = win32::SocketStateOf(Native(socket));
    if (state != nullptr && state->holding) return HandOut(*state, buffer, capacity, sourceAddress, sourcePort);
    sockaddr_in from{};
    int size = sizeof from;
    const int room = capacity > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(capacity);
    // A datagram longer than the room is consumed and fails with WSAEMSGSIZE.
    const int length =
        ::recvfrom(Native(socket), static_cast<char*>(buffer), room, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (state != nullptr) state->moreMayWait = length != SOCKET_ERROR || ::WSAGetLastError() != WSAEWOULDBLOCK;
    if (length == SOCKET_ERROR) return -1;
    if (sourceAddress) *sourceAddress = from.sin_addr.s_addr;
    if (sourcePort) *sourcePort = ::ntohs(from.sin_port);
    return static_cast<long>(length);
}

int LastSocketError() { return ::WSAGetLastError(); }

std::string SocketErrorText(int error) {
    char text[256] = {};
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string words(text, length);
    // The system's texts end in a full stop and a line break, which a notification does not want.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
    return words.empty() ? "socket error " + std::to_string(error) : words;
}

// The same strict form the POSIX layer accepts (inet_pton): four decimal numbers
// of at most 255 without leading zeros, separated by dots, nothing else.
bool ParseIPv4(const char* text, std::uint32_t& address) {
    if (text == nullptr) return false;
    unsigned char octets[4];
    const char* at = text;
    for (int index = 0; index < 4; ++index) {
        if (index > 0 && *at++ != '.') return false;
        if (*at < '0' || *at > '9') return false;
        if (*at == '0' && at[1] >= '0' && at[1] <= '9') return false;
        unsigned value = 0;
        int digits = 0;
        while (*at >= '0' && *at <= '9') {
            value = value * 10 + static_cast<unsigned>(*at++ - '0');
            if (++digits > 3 || value > 255) return false;
        }
        octets[index] = static_cast<unsigned char>(value);
    }
    if (*at != '\0') return false;
    std::uint32_t parsed;
    static_assert(sizeof parsed == sizeof octets);
    std::memcpy(&parsed, octets, sizeof parsed);  // network order: the first octet first in memory
    address = parsed;
    return true;
}

}  // namespace trelk::platform
