#pragma once
// One line of text per datagram the controller received, for trelk-sim --verbose.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/simulator.h"

namespace trelk::sim {

// What the datagram asks for, e.g. "move X absolute 60 at 50/s, 500/s^2, id 99".
std::string DescribeCommand(const Datagram& datagram);
// What the controller made of it, e.g. "acknowledged", "refused: error 102 (soft limit)".
std::string DescribeAnswer(const Datagram& datagram, const std::vector<std::uint8_t>* answer);
// The name of a refusal error code of the simulator ("" for a code it does not use).
std::string ErrorName(std::uint32_t errorCode);

}  // namespace trelk::sim
