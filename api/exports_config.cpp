// Exports that load the machine configuration and download it.
#include "TRELKMotionControlAPI.h"
#include "api/configuration_download.h"
#include "api/context_export.h"
#include "api/export_guard.h"
#include "config/config_loader.h"

using namespace trelk;

namespace {

// Works on library.state.config and gets no link, so nothing reaches the controller until a
// download. The hand-off goes unused: the data exchange of this context waits for the whole load.
int32_t LoadConfig(Library& library, const char* path) {
    return CommandPathExport(library, "zelAPILoadXMLConfig", [&](ExchangeHandOff&) -> int32_t {
        if (!path) return RejectNullPointer(library.notifier, "zelAPILoadXMLConfig", "path");
        return LoadXMLConfig(library.state.config, path, library.notifier);
    });
}

// Needs configLoaded set, else DownloadConfig returns RESULT_CONFIG_ERROR before it looks at the
// link. The hand-off is passed on because both the disarm and the sending of the records may wait.
int32_t Download(Library& library) {
    return CommandPathExport(library, "zelAPIDownloadConfig",
                             [&](ExchangeHandOff& handOff) { return DownloadConfig(library, handOff); });
}

}  // namespace

extern "C" {

TRELK_API int32_t TRELK_CALL zelAPILoadXMLConfig(const char* path) { return LoadConfig(TheLibrary(), path); }
TRELK_API int32_t TRELK_CALL zelxAPILoadXMLConfig(TRELKContext* context, const char* path) {
    return InContext(context, "zelxAPILoadXMLConfig", [&](Library& library) { return LoadConfig(library, path); });
}

TRELK_API int32_t TRELK_CALL zelAPIDownloadConfig(void) { return Download(TheLibrary()); }
TRELK_API int32_t TRELK_CALL zelxAPIDownloadConfig(TRELKContext* context) {
    return InContext(context, "zelxAPIDownloadConfig", [&](Library& library) { return Download(library); });
}

}  // extern "C"
