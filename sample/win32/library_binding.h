#pragma once
// The Windows program's binding to the motion library: the export table of the
// form's logic, each export looked up by name in TRELKMotionControlAPI.dll at its
// first call. The system's search finds the DLL in the program's folder, which is
// also the current one by then.
#include <functional>
#include <string>

#include "platform/shared_library.h"
#include "sample/form/exports.h"

namespace trelk::sample::win32 {

inline constexpr const char* LIBRARY_FILE = "TRELKMotionControlAPI.dll";

class LibraryBinding final : public ExportResolver, public Exports {
public:
    // Called with a text naming what could not be found; it must not return.
    using FailureHandler = std::function<void(const std::string& missing)>;

    explicit LibraryBinding(FailureHandler failureHandler);
    LibraryBinding(const LibraryBinding&) = delete;
    LibraryBinding& operator=(const LibraryBinding&) = delete;

    FunctionAddress Resolve(const char* exportName) override;

private:
    [[noreturn]] void Fail(const std::string& missing);

    platform::LibraryHandle library_ = platform::NO_LIBRARY;
    FailureHandler failureHandler_;
};

}  // namespace trelk::sample::win32
