#pragma once
// A shared library loaded by its file name at run time, and its functions found
// by their names: how a caller binds the library's exports without linking it.
#include <cstdint>

namespace trelk::platform {

// A loaded library, or NO_LIBRARY. Opaque and as wide as a pointer.
enum class LibraryHandle : std::uintptr_t {};
inline constexpr LibraryHandle NO_LIBRARY{0};

// Loads the library file (a path, or a name the system's search finds); NO_LIBRARY on failure.
LibraryHandle LoadSharedLibrary(const char* fileName);

// The address of the exported function of that name, or nullptr when there is none.
void* FindFunction(LibraryHandle library, const char* name);

void UnloadSharedLibrary(LibraryHandle library);

}  // namespace trelk::platform
