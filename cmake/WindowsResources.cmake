# The resources of the Windows files: a version resource with the product, the
# company and the copyright (what Explorer shows in the file's properties), and for
# the programs their icon and their manifest (run as the user, the version 6 common
# controls, aware of the system's pixels per inch).
#   trelk_windows_resources(TARGET FILENAME "File.exe" DESCRIPTION "..." [PROGRAM])
set(TRELK_COMPANY "TRELK Motion Control API developers")
set(TRELK_COPYRIGHT "Copyright (C) 2026 TRELK Motion Control API developers. All rights reserved.")

function(trelk_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 resource "PROGRAM" "FILENAME;DESCRIPTION" "")
    set(TRELK_RC_FILENAME ${resource_FILENAME})
    set(TRELK_RC_DESCRIPTION ${resource_DESCRIPTION})
    get_filename_component(TRELK_RC_INTERNAL_NAME ${resource_FILENAME} NAME_WE)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    if(resource_PROGRAM)
        set(TRELK_RC_FILETYPE VFT_APP)
        configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${folder}/program.manifest @ONLY)
        # 1 is the application icon Explorer shows; 1 of type 24 the process manifest.
        set(TRELK_RC_EXTRA "1 ICON \"${PROJECT_SOURCE_DIR}/cmake/windows/trelk.ico\"\n1 24 \"${folder}/program.manifest\"")
    else()
        set(TRELK_RC_FILETYPE VFT_DLL)
        set(TRELK_RC_EXTRA "")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version_resource.rc.in ${folder}/resources.rc @ONLY)
    target_sources(${target} PRIVATE ${folder}/resources.rc)
    if(resource_PROGRAM)
        set_property(SOURCE ${folder}/resources.rc APPEND PROPERTY OBJECT_DEPENDS
                     ${PROJECT_SOURCE_DIR}/cmake/windows/trelk.ico ${folder}/program.manifest)
    endif()
endfunction()
