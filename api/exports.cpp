// Every export of the table (api/export_table.h) on the default context and, as
// zelx..., on the caller's.
#include <cstring>
#include <string>

#include "TRELKMotionControlAPI.h"
#include "orchestration/download.h"
#include "orchestration/connect.h"
#include "api/export_shim.h"
#include "api/export_table.h"
#include "orchestration/lifecycle.h"
#include "base/console_log.h"
#include "base/notifications.h"
#include "base/product.h"
#include "commands/arm.h"
#include "commands/motion.h"
#include "commands/outputs.h"
#include "config/config_loader.h"
#include "link/data_exchange.h"
#include "link/session.h"
#include "status/status_queries.h"

namespace trelk {

std::string ParameterName(const char* names, int index) {
    // "(buffer, length)": the stringised list keeps one space after each comma.
    std::string list(names);
    list = list.substr(1, list.size() - 2);
    std::size_t begin = 0;
    for (int i = 0; i < index; ++i) begin = list.find(", ", begin) + 2;
    return list.substr(begin, list.find(',', begin) - begin);
}

}  // namespace trelk

using namespace trelk;

TRELK_EXPORTS(TRELK_EXPORT_SHIMS)
