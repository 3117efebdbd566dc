#include "tools/trelkctl/broken_pipe.h"

#include <csignal>

namespace trelkctl {

void ReportBrokenPipeAsWriteFailure() {
    // The library's own notification echo ignores failed writes; trelkctl's Output sees them.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace trelkctl
