#pragma once
// What a configuration the library loads without a word does on a real machine:
// limit switches whose polarity crosses over, a servo with no following-error trip
// or a gain that drives it away, scaling of zero or of the wrong sign, soft limits
// that leave no room, two axes on one encoder, an axis left out.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/machine_configuration.h"
#include "tools/trelkctl/config_check.h"

namespace trelkctl {

std::vector<ConfigFinding> HazardFindings(const std::array<EffectiveAxis, AXIS_COUNT>& axes,
                                          const trelk::MachineConfiguration& records);

// A limit or home switch word as the controller reads it: "none", "input 1, active
// low", "input 2, active high".
std::string SwitchText(std::uint16_t word);

// The word of an output type code: "STEPPER", "DAC", "ECAT", or "none".
std::string OutputTypeWord(std::int32_t code);

}  // namespace trelkctl
