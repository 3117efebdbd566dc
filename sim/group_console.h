#pragma once
// The trelk-sim console over several controllers: every command acts on the
// chosen one; "controller N" chooses, "controller N <command>" runs one command
// on controller N, and "controller" lists them.
#include <cstddef>
#include <string>

#include "sim/console_commands.h"
#include "sim/controller_group.h"

namespace trelk::sim {

class GroupConsole {
public:
    explicit GroupConsole(ControllerGroup& group) : group_(group) {}

    ConsoleReply Run(const std::string& line);
    std::string Help() const;
    // "controller 2: 127.0.0.2, serial 00A1B2C4", counted from 1.
    std::string Describe(std::size_t index) const;

private:
    ControllerGroup& group_;
    std::size_t chosen_ = 0;
};

}  // namespace trelk::sim
