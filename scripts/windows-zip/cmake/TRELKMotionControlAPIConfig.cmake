# TRELKMotionControlAPI from the Windows release zip, for find_package with the
# Windows compiler (the .lib) and with mingw-w64 (the .dll.a):
#   cmake -DCMAKE_PREFIX_PATH=C:/path/to/the/unpacked/zip ...
#   find_package(TRELKMotionControlAPI 1.1 CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE TRELKMotionControlAPI::TRELKMotionControlAPI)
# The folder matching the program is taken: x64 for 64-bit builds, x86 for 32-bit.
# TRELKMotionControlAPI_CONFIGURATION_FILE names the example machine configuration.
get_filename_component(_trelk_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_trelk_folder "${_trelk_root}/x64")
else()
    set(_trelk_folder "${_trelk_root}/x86")
endif()
if(MINGW)
    set(_trelk_import_library "${_trelk_folder}/libTRELKMotionControlAPI.dll.a")
else()
    set(_trelk_import_library "${_trelk_folder}/TRELKMotionControlAPI.lib")
endif()

if(NOT TARGET TRELKMotionControlAPI::TRELKMotionControlAPI)
    add_library(TRELKMotionControlAPI::TRELKMotionControlAPI SHARED IMPORTED)
    set_target_properties(TRELKMotionControlAPI::TRELKMotionControlAPI PROPERTIES
        IMPORTED_LOCATION "${_trelk_folder}/TRELKMotionControlAPI.dll"
        IMPORTED_IMPLIB "${_trelk_import_library}"
        INTERFACE_INCLUDE_DIRECTORIES "${_trelk_root}/include")
endif()
set(TRELKMotionControlAPI_CONFIGURATION_FILE "${_trelk_folder}/trelkConfig.xml")
unset(_trelk_root)
unset(_trelk_folder)
unset(_trelk_import_library)
