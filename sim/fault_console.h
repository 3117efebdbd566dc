#pragma once
// The trelk-sim console commands that rehearse link faults: a pulled cable and
// a power cycle of the controller.
#include <optional>
#include <string>
#include <vector>

#include "sim/console_commands.h"
#include "sim/fault_plan.h"
#include "sim/simulator.h"

namespace trelk::sim {

// Carries out the line when it is a fault command (words in lower case); nothing otherwise.
std::optional<ConsoleReply> RunFaultCommand(Simulator& simulator, const std::vector<std::string>& words);
std::string FaultCommandHelp();
// One line on the faults in force or planned, starting with a line feed; "" when there are none.
std::string DescribeFaults(const FaultState& faults);

// "AFTER:DURATION" in milliseconds, as the trelk-sim options take a planned fault.
std::optional<FaultPlan> ParseFaultPlan(FaultKind kind, const std::string& text);

}  // namespace trelk::sim
