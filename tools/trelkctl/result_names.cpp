/*
 * Maps a result code to its symbolic name with the number in parentheses, covering library codes
 * as well as this tool's own stopped-short exit code.
 */
#include "tools/trelkctl/result_names.h"

#include "TRELKMotionControlAPI.h"
#include "tools/trelkctl/session.h"

namespace trelkctl {

std::string ResultName(std::int32_t code) {
    // Stands when no case matches, so an unlisted code n still prints its number, as "unknown
    // result (n)".
    const char* name = "unknown result";
    switch (code) {
        case RESULT_OK: name = "RESULT_OK"; break;
        case RESULT_OFFLINE: name = "RESULT_OFFLINE"; break;
        case RESULT_WRONG_ARM_STATE: name = "RESULT_WRONG_ARM_STATE"; break;
        case RESULT_INVALID_ARGUMENT: name = "RESULT_INVALID_ARGUMENT"; break;
        case RESULT_CONTROLLER_ERROR: name = "RESULT_CONTROLLER_ERROR"; break;
        case RESULT_NO_RESPONSE: name = "RESULT_NO_RESPONSE"; break;
        case RESULT_SESSION_MISMATCH: name = "RESULT_SESSION_MISMATCH"; break;
        case RESULT_CONFIG_ERROR: name = "RESULT_CONFIG_ERROR"; break;
        case RESULT_INTERNAL_ERROR: name = "RESULT_INTERNAL_ERROR"; break;
        // This value is 10 from session.h; it must differ from the library codes above, because
        // duplicate case labels do not compile.
        case EXIT_STOPPED_SHORT: name = "stopped short of the target"; break;
    }
    return std::string(name) + " (" + std::to_string(code) + ")";
}

}  // namespace trelkctl
