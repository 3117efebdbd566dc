// Exports that load the machine configuration and download it.
#include "TRELKMotionControlAPI.h"
#include "api/configuration_download.h"
#include "api/context_export.h"
#include "api/export_guard.h"
#include "config/config_loader.h"

using namespace trelk;

namespace {

int32_t LoadConfig(Library& library, const char* exportName, const char* path, platform::PathEncoding encoding) {
    return CommandPathExport(library, exportName, [&](ExchangeHandOff&) -> int32_t {
        if (!path) return RejectNullPointer(library.notifier, exportName, "path");
        return LoadXMLConfig(library.state.config, path, encoding, library.notifier);
    });
}

constexpr platform::PathEncoding SYSTEM = platform::PathEncoding::System;
constexpr platform::PathEncoding UTF8 = platform::PathEncoding::Utf8;

// Needs configLoaded set, else DownloadConfig returns RESULT_CONFIG_ERROR before it looks at the
// link. The hand-off is passed on because both the disarm and the sending of the records may wait.
int32_t Download(Library& library) {
    return CommandPathExport(library, "zelAPIDownloadConfig",
                             [&](ExchangeHandOff& handOff) { return DownloadConfig(library, handOff); });
}

}  // namespace

extern "C" {

TRELK_API int32_t TRELK_CALL zelAPILoadXMLConfig(const char* path) {
    return LoadConfig(TheLibrary(), "zelAPILoadXMLConfig", path, SYSTEM);
}
TRELK_API int32_t TRELK_CALL zelxAPILoadXMLConfig(TRELKContext* context, const char* path) {
    return InContext(context, "zelxAPILoadXMLConfig",
                     [&](Library& library) { return LoadConfig(library, "zelAPILoadXMLConfig", path, SYSTEM); });
}

TRELK_API int32_t TRELK_CALL zelAPILoadXMLConfigUTF8(const char* path) {
    return LoadConfig(TheLibrary(), "zelAPILoadXMLConfigUTF8", path, UTF8);
}
TRELK_API int32_t TRELK_CALL zelxAPILoadXMLConfigUTF8(TRELKContext* context, const char* path) {
    return InContext(context, "zelxAPILoadXMLConfigUTF8",
                     [&](Library& library) { return LoadConfig(library, "zelAPILoadXMLConfigUTF8", path, UTF8); });
}

TRELK_API int32_t TRELK_CALL zelAPIDownloadConfig(void) { return Download(TheLibrary()); }
TRELK_API int32_t TRELK_CALL zelxAPIDownloadConfig(TRELKContext* context) {
    return InContext(context, "zelxAPIDownloadConfig", [&](Library& library) { return Download(library); });
}

}  // extern "C"
