# How to start a program of this build from a script or a test (a path to put in a
# command line): the program itself, or in a cross build a script beside it that
# runs it in the emulator.
function(trelk_program_launcher target result)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(${result} $<TARGET_FILE:${target}> PARENT_SCOPE)
        return()
    endif()
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" emulator)
    set(launcher ${CMAKE_CURRENT_BINARY_DIR}/${target}-launcher.sh)
    file(GENERATE OUTPUT ${launcher}
         CONTENT "#!/bin/sh\nexec '${emulator}' '$<TARGET_FILE:${target}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(${result} ${launcher} PARENT_SCOPE)
endfunction()
