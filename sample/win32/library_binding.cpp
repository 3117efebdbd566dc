#include "sample/win32/library_binding.h"

#include <cstdlib>
#include <utility>

namespace trelk::sample::win32 {

LibraryBinding::LibraryBinding(FailureHandler failureHandler)
    : Exports(static_cast<ExportResolver&>(*this)), failureHandler_(std::move(failureHandler)) {}

FunctionAddress LibraryBinding::Resolve(const char* exportName) {
    if (library_ == platform::NO_LIBRARY) {
        // Loaded only now, at the first call, by its file name alone.
        library_ = platform::LoadSharedLibrary(LIBRARY_FILE);
        if (library_ == platform::NO_LIBRARY) Fail(std::string("the library ") + LIBRARY_FILE + " could not be loaded");
    }
    void* function = platform::FindFunction(library_, exportName);
    if (function == nullptr) {
        Fail(std::string("the function ") + exportName + " was not found in the library " + LIBRARY_FILE);
    }
    return reinterpret_cast<FunctionAddress>(function);
}

void LibraryBinding::Fail(const std::string& missing) {
    failureHandler_(missing);
    // A handler that returns would leave the caller without a function to call.
    std::abort();
}

}  // namespace trelk::sample::win32
