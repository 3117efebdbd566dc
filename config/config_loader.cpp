/*
 * Loads the XML machine configuration and reports the outcome to the notifier. It opens the file,
 * lets ReadConfiguration fill the records, and posts the message that call returns if it fails.
 */
#include "config/config_loader.h"

#include <string>

#include "base/notifications.h"
#include "config/config_keys.h"
#include "config/config_reader.h"
#include "config/xml_file.h"

namespace trelk {

ResultCode LoadXMLConfig(MachineConfiguration& config, const char* path, platform::PathEncoding encoding,
                         Notifier& notifier) {
    // Cleared before the file is opened, so a file that cannot be opened also leaves the
    // configuration marked as not loaded, although the old records are still in place.
    config.configLoaded = false;
    CXMLFile file(path, false, encoding);
    // The name as the library's texts carry it.
    const std::string shown = platform::PathAsText(path, encoding);
    if (!file.Open(ROOT_ELEMENT)) {
        if (file.Refusal().empty()) {
            PostNotification(notifier, "ERROR: Load XML Config Failed. Unable to load XML configuration file '%s'",
                             shown.c_str());
        } else {
            PostNotification(notifier,
                             "ERROR: Load XML Config Failed. Unable to load XML configuration file '%s': %s",
                             shown.c_str(), file.Refusal().c_str());
        }
        return RESULT_CONFIG_ERROR;
    }

    const ConfigRead read = ReadConfiguration(file, shown.c_str(), config);
    if (read.result != RESULT_OK) {
        // The message goes through "%s" because it can contain the path, where a percent sign
        // would otherwise be taken as a format.
        PostNotification(notifier, "%s", read.message.c_str());
        return read.result;
    }
    PostNotification(notifier, "XML Configuration Loaded (%s)", shown.c_str());
    return RESULT_OK;
}

}  // namespace trelk
