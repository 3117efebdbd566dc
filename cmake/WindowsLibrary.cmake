# The library as Windows callers bind it: TRELKMotionControlAPI.dll, its functions
# exported by their plain names, with an import library for linking callers.
set_target_properties(TRELKMotionControlAPI PROPERTIES PREFIX "")
target_link_options(TRELKMotionControlAPI PRIVATE -Wl,--no-undefined)

include(${PROJECT_SOURCE_DIR}/cmake/WindowsResources.cmake)
trelk_windows_resources(TRELKMotionControlAPI FILENAME TRELKMotionControlAPI.dll
                        DESCRIPTION "Host library for the TRELK Ethernet motion controller")

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # 32-bit: __stdcall names are decorated ("zelCmdArm@4") in objects. The DLL
    # exports each by its plain name (for GetProcAddress) and by the decorated name
    # of the .def (the one an import library made from the .def the usual way, without
    # dlltool's -k, imports). The import library callers link maps the decorated
    # names to the plain exports; the linker's own would not, so dlltool makes it.
    set(trelk_exports_def ${PROJECT_SOURCE_DIR}/api/TRELKMotionControlAPI-i686.def)
    target_link_options(TRELKMotionControlAPI PRIVATE -Wl,--add-stdcall-alias ${trelk_exports_def})
    set_property(TARGET TRELKMotionControlAPI APPEND PROPERTY LINK_DEPENDS ${trelk_exports_def})
    add_custom_command(TARGET TRELKMotionControlAPI POST_BUILD
        COMMAND ${CMAKE_DLLTOOL} -k -d ${trelk_exports_def} -D TRELKMotionControlAPI.dll
                -l $<TARGET_LINKER_FILE:TRELKMotionControlAPI>
        COMMENT "Import library of TRELKMotionControlAPI.dll for __stdcall callers"
        VERBATIM)
else()
    # 64-bit names carry no decoration: the export list the linker writes is the
    # module definition that import librarians (llvm-dlltool) take.
    target_link_options(TRELKMotionControlAPI PRIVATE -Wl,--output-def,${PROJECT_BINARY_DIR}/TRELKMotionControlAPI.def)
endif()

# A Windows program finds the DLL in its own folder: a program of this build that
# links the DLL gets a copy beside it.
function(trelk_place_library_beside target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:TRELKMotionControlAPI> $<TARGET_FILE_DIR:${target}>
        VERBATIM)
endfunction()

# The DLL's own code with its debugging information (DWARF): the release keeps it
# in a file beside the stripped DLL (scripts/package-windows.sh), which gdb reads
# for a crash inside the DLL. This toolchain writes no PDB.
target_compile_options(trelk_core PRIVATE -g)
target_compile_options(trelk_platform PRIVATE -g)
