/*
 * Carries the dlopen pointer inside LibraryHandle, where a null result becomes 0 and so equals
 * NO_LIBRARY.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace trelk::platform {

namespace {
void* Native(LibraryHandle library) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(library)); }
}  // namespace

LibraryHandle LoadSharedLibrary(const char* fileName) {
    // RTLD_NOW resolves the library's symbols at once, so an unresolved one fails the load, not a
    // later call.
    return static_cast<LibraryHandle>(reinterpret_cast<std::uintptr_t>(::dlopen(fileName, RTLD_NOW | RTLD_LOCAL)));
}

void* FindFunction(LibraryHandle library, const char* name) {
    return library == NO_LIBRARY ? nullptr : ::dlsym(Native(library), name);
}

void UnloadSharedLibrary(LibraryHandle library) {
    if (library != NO_LIBRARY) ::dlclose(Native(library));
}

}  // namespace trelk::platform
