#pragma once
// What a user types at the trelk-sim console to make the simulated machine do
// something (an E-stop, a limit switch, an input), and the state it shows.
#include <string>

#include "sim/simulator.h"

namespace trelk::sim {

struct ConsoleReply {
    std::string text;   // what to show, may be empty; ends without a line feed
    bool ok = true;     // false: the line was not understood
    bool quit = false;  // the user asked to stop the simulator
};

// Carries out one console line.
ConsoleReply RunConsoleCommand(Simulator& simulator, const std::string& line);
std::string ConsoleHelp();
// The controller's state as a status reply would report it now, as a small table.
std::string DescribeState(const Simulator& simulator);
// "X" ... "E" or "0" ... "7"; -1 for anything else.
int ParseAxis(const std::string& text);
char AxisLetter(int axis);

}  // namespace trelk::sim
