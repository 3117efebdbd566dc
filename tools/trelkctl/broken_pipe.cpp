#include "tools/trelkctl/broken_pipe.h"

#include <csignal>

namespace trelkctl {

void ReportBrokenPipeAsWriteFailure() {
    // The library's own notification echo ignores failed writes; trelkctl's Output sees them.
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Windows has no such signal: a write to a pipe whose reader left just fails.
}

}  // namespace trelkctl
