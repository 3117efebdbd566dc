#pragma once
// trelkctl trace: records the status at every exchange into a CSV file while the
// session's other commands run.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>

#include "tools/trelkctl/command_line.h"
#include "tools/trelkctl/help_formatter.h"
#include "tools/trelkctl/output.h"
#include "tools/trelkctl/session.h"

namespace trelkctl {

ManPage TracePage(const std::string& sessionSynopsis);

// Declares trace's arguments; the returned check finishes the command.
std::function<void()> DeclareTrace(CLI::App& app, Command& command);

// Opens the file and records from the next exchange on, until --seconds have
// passed (the session then lasts at least that long) or the session ends.
void StartTrace(Session& session, Output& output, const Command& command);

}  // namespace trelkctl
