#pragma once
// `trelkctl discover`: which controllers answer the discovery request, and whether
// the library could connect to each. Read-only: it opens no session and sends
// nothing but the discovery request, so a controller that another host drives goes
// on undisturbed (connecting would disarm it and download a configuration).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/trelkctl/command_line.h"
#include "tools/trelkctl/output.h"

namespace trelkctl {

struct DiscoveredController {
    std::uint32_t address = 0;  // network byte order, as the reply reports it
    std::uint32_t source = 0;   // where the reply came from
    std::uint32_t adapter = 0;  // the local address it answered on
    std::uint32_t adapterNetmask = 0;
    std::uint32_t serial = 0;
    std::uint16_t firmware = 0, board = 0, fpga = 0;
};

// Empty when the library would accept the controller, else why it would not.
std::string Incompatibility(const DiscoveredController& controller);

// The table of controllers, one line each.
std::string FormatDiscovered(const std::vector<DiscoveredController>& controllers);

// The controllers that answer the discovery request on every IPv4 adapter (with
// --serial, only that one), and how many networks were searched.
struct Discovery {
    std::vector<DiscoveredController> controllers;
    std::size_t networks = 0;
};
Discovery Discover(Output& output, const SessionOptions& options);

// Why the library refused to connect, after a connection attempt found only an
// incompatible controller: "controller a1b2c3 at 127.0.0.1 is incompatible: ...".
// "" when the discovery finds no incompatible one.
std::string ExplainIncompatibleController(Output& output, const SessionOptions& options);

// Broadcasts on every IPv4 adapter, lists what answers. Returns the exit status:
// 0 when a controller answered, RESULT_OFFLINE when none did.
int RunDiscover(Output& output, const SessionOptions& options);

}  // namespace trelkctl
