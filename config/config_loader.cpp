#include "config/config_loader.h"

#include "api/controller_state.h"
#include "api/notifications.h"

namespace trelk {

ResultCode LoadXMLConfig(ControllerState& state, const char* path) {
    state.configLoaded = false;
    PostNotification("ERROR: Load XML Config Failed. Unable to load XML configuration file '%s'", path);
    return RESULT_CONFIG_ERROR;
}

}  // namespace trelk
