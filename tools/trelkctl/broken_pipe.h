#pragma once
// A reader that goes away (`trelkctl ... | head`) must not end the process before
// the machine is stopped: writes to a closed pipe then fail instead, and the
// failed write stops the session like Ctrl-C does.
namespace trelkctl {

void ReportBrokenPipeAsWriteFailure();

}  // namespace trelkctl
