// The check-config command: the check's report on standard output, its findings in
// the exit status.
#include "tools/trelkctl/config_check.h"
#include "tools/trelkctl/config_json.h"
#include "tools/trelkctl/session.h"

namespace trelkctl {

int RunCheckConfig(Output& output, const std::string& path, bool json) {
    const ConfigCheck check = CheckConfigFile(path);
    if (json) {
        output.Json(ConfigCheckJson(path, check));
    } else {
        std::string text = FormatConfigCheck(path, check);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        output.Line(text);
    }
    if (output.Lost()) return EXIT_OUTPUT_LOST;
    return check.findingCount == 0 ? 0 : EXIT_CONFIG_FINDINGS;
}

}  // namespace trelkctl
