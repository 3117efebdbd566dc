#include "config/config_loader.h"

#include "base/notifications.h"
#include "config/config_keys.h"
#include "config/config_reader.h"
#include "config/xml_file.h"

namespace trelk {

ResultCode LoadXMLConfig(MachineConfiguration& config, const char* path, Notifier& notifier) {
    config.configLoaded = false;
    CXMLFile file(path);
    if (!file.Open(ROOT_ELEMENT)) {
        if (file.Refusal().empty()) {
            PostNotification(notifier, "ERROR: Load XML Config Failed. Unable to load XML configuration file '%s'",
                             path);
        } else {
            PostNotification(notifier,
                             "ERROR: Load XML Config Failed. Unable to load XML configuration file '%s': %s", path,
                             file.Refusal().c_str());
        }
        return RESULT_CONFIG_ERROR;
    }

    const ConfigRead read = ReadConfiguration(file, path, config);
    if (read.result != RESULT_OK) {
        PostNotification(notifier, "%s", read.message.c_str());
        return read.result;
    }
    PostNotification(notifier, "XML Configuration Loaded (%s)", path);
    return RESULT_OK;
}

}  // namespace trelk
