/*
 * Loads DLLs, finds their functions and frees them, passing the module handle around as an
 * integer.
 */
#include "platform/shared_library.h"

#include <windows.h>

namespace trelk::platform {

namespace {
HMODULE Native(LibraryHandle library) { return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(library)); }
}  // namespace

LibraryHandle LoadSharedLibrary(const char* fileName) {
    // Loading the same library again adds a reference, which takes its own UnloadSharedLibrary.
    return static_cast<LibraryHandle>(reinterpret_cast<std::uintptr_t>(::LoadLibraryA(fileName)));
}

void* FindFunction(LibraryHandle library, const char* name) {
    if (library == NO_LIBRARY) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(Native(library), name));
}

void UnloadSharedLibrary(LibraryHandle library) {
    // Pointers from FindFunction must not be called once the last reference is gone.
    if (library != NO_LIBRARY) ::FreeLibrary(Native(library));
}

}  // namespace trelk::platform
