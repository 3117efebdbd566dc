#pragma once
// Carries out one command of the sequence on an open session and waits for its effect.
#include "tools/trelkctl/command_line.h"
#include "tools/trelkctl/output.h"
#include "tools/trelkctl/session.h"

namespace trelkctl {

// Returns when the command's effect shows in the status (or at once with --no-wait).
// Throws SessionFailure with the result code to exit with, or Interrupted.
void Execute(Session& session, Output& output, const Command& command);

}  // namespace trelkctl
