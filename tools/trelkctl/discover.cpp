/*
 * Finds controllers by broadcasting a discovery request on the adapters' networks and listening
 * for a fixed time. Discover turns each well-formed reply into a DiscoveredController, keeping
 * addresses as bytes in memory order and reading the other fields as little-endian numbers.
 * Incompatibility judges such a record, and its text serves both the table of FormatDiscovered and
 * the message of ExplainIncompatibleController. RunDiscover joins search and table and picks the
 * exit status.
 */
#include "tools/trelkctl/discover.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "TRELKMotionControlAPI.h"
#include "link/discovery.h"
#include "link/protocol.h"
#include "platform/adapters.h"
#include "platform/udp_socket.h"
#include "tools/trelkctl/session.h"

namespace trelkctl {

namespace {

namespace platform = trelk::platform;

// Every controller answers at once; this leaves room for a slow network.
constexpr auto LISTEN_TIME = std::chrono::milliseconds(300);
constexpr long POLL_MICROSECONDS = 1000;

std::uint32_t LoadU32(const std::uint8_t* bytes, std::size_t offset) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint16_t LoadU16(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void StoreU32(std::uint8_t* bytes, std::size_t offset, std::uint32_t value) {
    // Lowest byte first, the order LoadU32 reads: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The controller's address field is in network byte order: it is kept as the four
// bytes in memory order, like every address handed to the platform.
std::uint32_t LoadNetworkAddress(const std::uint8_t* bytes, std::size_t offset) {
    std::uint32_t address = 0;
    // Copying byte by byte keeps the memory order on a host of either endianness; LoadU32 would
    // give a swapped value on a big-endian one.
    auto* octets = reinterpret_cast<std::uint8_t*>(&address);
    for (std::size_t i = 0; i < 4; ++i) octets[i] = bytes[offset + i];
    return address;
}

std::string Dotted(std::uint32_t address) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(&address);
    // The longest text has 15 characters, so 20 bytes leave room for the terminator.
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

// The network an adapter searches: its address with the last octet 255, as the library sends it.
std::uint32_t SearchedBroadcast(std::uint32_t address) {
    reinterpret_cast<std::uint8_t*>(&address)[3] = 255;
    return address;
}

std::string Hex(unsigned value, int digits) {
    char text[16];
    // The digit count is a minimum width filled with zeros: 0x12 with 4 digits becomes "0012",
    // while a longer value is not cut.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// As the library compares a serial filter: below 0xFFFFFF only the low 24 bits count.
bool SerialMatches(std::uint32_t serial, const std::string& filterText) {
    if (filterText.empty()) return true;
    // The text must begin with a hexadecimal number, since std::stoul throws when it finds none.
    const std::uint32_t filter = static_cast<std::uint32_t>(std::stoul(filterText, nullptr, 16));
    // The filter a1b2c3 matches serial 0x01A1B2C3, whose low 24 bits are equal. The filter ffffff
    // is not below the bound and is compared with the whole serial.
    return (filter < 0xFFFFFF ? serial & 0xFFFFFF : serial) == filter;
}

// Pairs a socket with the adapter it is bound to, so that a reply can be credited to the network
// it came in on. It has no destructor: Discover closes the sockets itself.
struct Listener {
    platform::AdapterAddress adapter{};
    platform::SocketHandle socket = platform::CLOSED_SOCKET;
};

}  // namespace

// The checks run in order and the first that fails gives the reason. Each reason starts with "no:
// ", which fills the table's last column and which ExplainIncompatibleController cuts off again.
std::string Incompatibility(const DiscoveredController& controller) {
    if (controller.source != controller.address) {
        return "no: it answers from " + Dotted(controller.source) + ", not from the address it reports";
    }
    if ((controller.adapterNetmask & controller.adapter) != (controller.adapterNetmask & controller.address)) {
        return "no: not on the network of adapter " + Dotted(controller.adapter);
    }
    if (controller.firmware >= trelk::FIRST_FIRMWARE_NEEDING_NEW_FPGA && controller.fpga == trelk::OLD_FPGA_VERSION) {
        return "no: firmware " + Hex(controller.firmware, 4) + " needs an FPGA other than " +
               Hex(trelk::OLD_FPGA_VERSION, 4);
    }
    return "";
}

std::string FormatDiscovered(const std::vector<DiscoveredController>& controllers) {
    std::string table = "serial    address          adapter          firmware  board  FPGA  compatible";
    for (const DiscoveredController& controller : controllers) {
        char line[160];
        const std::string why = Incompatibility(controller);
        char firmware[16];
        // The high byte is the major number and the low byte the minor one, both in hexadecimal:
        // 0x0312 is shown as 3.12.
        std::snprintf(firmware, sizeof firmware, "%X.%02X", controller.firmware >> 8u, controller.firmware & 0xFFu);
        // The widths follow the header's columns. Each row brings its own leading line break, so
        // the table ends without one.
        std::snprintf(line, sizeof line, "\n%-8x  %-15s  %-15s  %-8s  %04X   %04X  ", controller.serial,
                      Dotted(controller.address).c_str(), Dotted(controller.adapter).c_str(), firmware,
                      controller.board, controller.fpga);
        table += line + (why.empty() ? std::string("yes") : why);
    }
    return table;
}

Discovery Discover(Output& output, const SessionOptions& options) {
    std::array<platform::AdapterAddress, trelk::MAX_ADAPTERS> adapters{};
    const int count = platform::ListAdapters(adapters.data(), static_cast<int>(adapters.size()));
    std::vector<Listener> listeners;
    std::uint8_t request[trelk::DISCOVERY_REQUEST_LENGTH] = {};
    StoreU32(request, 0, trelk::DISCOVERY_MAGIC);
    StoreU32(request, 4, trelk::CODE_DISCOVERY);
    for (int i = 0; i < count; ++i) {
        Listener listener{adapters[static_cast<std::size_t>(i)], platform::CreateUdpSocket()};
        if (listener.socket == platform::CLOSED_SOCKET) continue;
        platform::AllowBroadcast(listener.socket);
        // Binding to the adapter's own address ties the socket to that network; port 0 lets the
        // system choose a free port, to which the replies come back. A failure here costs this one
        // network and the search goes on with the others.
        if (!platform::BindSocket(listener.socket, listener.adapter.address, 0) ||
            platform::SendTo(listener.socket, SearchedBroadcast(listener.adapter.address), trelk::DISCOVERY_PORT,
                             request, sizeof request) != static_cast<long>(sizeof request)) {
            output.Error("cannot search the network of adapter " + Dotted(listener.adapter.address));
            platform::CloseSocket(listener.socket);
            continue;
        }
        listeners.push_back(listener);
    }

    std::vector<DiscoveredController> found;
    // The time starts once all requests are out, so it is shared by the adapters and does not grow
    // with their number.
    const auto end = std::chrono::steady_clock::now() + LISTEN_TIME;
    while (!listeners.empty() && std::chrono::steady_clock::now() < end) {
        for (const Listener& listener : listeners) {
            // Each idle socket holds the pass up for about a millisecond. This paces the loop
            // without a separate sleep, and the end may be overrun by one pass.
            if (platform::WaitReadable(listener.socket, POLL_MICROSECONDS) != platform::Readiness::Ready) continue;
            std::uint8_t reply[trelk::DEVICE_INFO_LENGTH] = {};
            DiscoveredController controller;
            const long length = platform::ReceiveFrom(listener.socket, reply, sizeof reply, &controller.source, nullptr);
            // The comparison is made with signed numbers, so a negative length counts as too short
            // instead of turning into a huge one.
            if (length < static_cast<long>(trelk::INFO_FPGA + 2) ||
                LoadU32(reply, 4) != (trelk::CODE_DISCOVERY | trelk::ACK_FLAG)) {
                continue;  // not a device-information reply
            }
            controller.address = LoadNetworkAddress(reply, trelk::INFO_CONTROLLER_ADDRESS);
            controller.adapter = listener.adapter.address;
            controller.adapterNetmask = listener.adapter.netmask;
            controller.serial = LoadU32(reply, trelk::INFO_SERIAL);
            controller.firmware = LoadU16(reply, trelk::INFO_FIRMWARE);
            controller.board = LoadU16(reply, trelk::INFO_BOARD);
            controller.fpga = LoadU16(reply, trelk::INFO_FPGA);
            // A repeated reply is listed once. A controller reached through two adapters stays in
            // the list twice, because compatibility depends on the adapter.
            const bool seen = std::any_of(found.begin(), found.end(), [&](const DiscoveredController& other) {
                return other.source == controller.source && other.adapter == controller.adapter &&
                       other.serial == controller.serial;
            });
            if (!seen && SerialMatches(controller.serial, options.serialFilter)) found.push_back(controller);
        }
    }
    for (const Listener& listener : listeners) platform::CloseSocket(listener.socket);
    // The count covers the networks where the request went out, whether or not anything answered
    // there.
    return {found, listeners.size()};
}

// Runs a fresh discovery, with its full listening time, and reports the first incompatible
// controller in order of arrival.
std::string ExplainIncompatibleController(Output& output, const SessionOptions& options) {
    for (const DiscoveredController& controller : Discover(output, options).controllers) {
        std::string why = Incompatibility(controller);
        if (why.empty()) continue;
        if (why.rfind("no: ", 0) == 0) why = why.substr(4);
        char serial[16];
        std::snprintf(serial, sizeof serial, "%x", controller.serial);
        return "controller " + std::string(serial) + " at " + Dotted(controller.address) +
               " is incompatible, the library does not connect to it: " + why;
    }
    return "";
}

int RunDiscover(Output& output, const SessionOptions& options) {
    const Discovery discovery = Discover(output, options);
    const std::vector<DiscoveredController>& found = discovery.controllers;
    const std::string networks =
        std::to_string(discovery.networks) + (discovery.networks == 1 ? " network" : " networks");
    if (found.empty()) {
        const std::string which = options.serialFilter.empty() ? "no controller" : "no controller with serial " + options.serialFilter;
        output.Error(which + " answered on " + networks);
        return RESULT_OFFLINE;
    }
    output.Line(FormatDiscovered(found));
    output.Line(std::to_string(found.size()) + (found.size() == 1 ? " controller" : " controllers") +
                " answered on " + networks + "; no session was opened");
    // Asked after the last line is written, so that output lost on the way changes the exit status
    // even though controllers were found.
    return output.Lost() ? EXIT_OUTPUT_LOST : 0;
}

}  // namespace trelkctl
