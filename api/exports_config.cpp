// Exports that load the machine configuration and download it.
#include "TRELKMotionControlAPI.h"
#include "api/configuration_download.h"
#include "api/export_guard.h"
#include "config/config_loader.h"

using namespace trelk;

extern "C" {

TRELK_API int32_t TRELK_CALL zelAPILoadXMLConfig(const char* path) {
    return CommandPathExport("zelAPILoadXMLConfig", [&]() -> int32_t {
        if (!path) return RejectNullPointer("zelAPILoadXMLConfig", "path");
        return LoadXMLConfig(State().config, path);
    });
}

TRELK_API int32_t TRELK_CALL zelAPIDownloadConfig(void) {
    return CommandPathExport("zelAPIDownloadConfig", [] { return DownloadConfig(TheLibrary()); });
}

}  // extern "C"
