# Installation: the shared library with its versioned names, the header, a CMake
# package (imported target TRELKMotionControlAPI::TRELKMotionControlAPI), a pkg-config
# file, the programs, and the sample program in a folder of its own.
include(CMakePackageConfigHelpers)

set(TRELK_PACKAGE_NAME TRELKMotionControlAPI)
set(TRELK_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${TRELK_PACKAGE_NAME})
set(TRELK_SAMPLE_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/TRELKMotionAPI_Sample)
set(TRELK_GENERATED_DIR ${PROJECT_BINARY_DIR}/install-files)

# ---- Library, header, CMake package -----------------------------------------

install(TARGETS TRELKMotionControlAPI
    EXPORT ${TRELK_PACKAGE_NAME}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

install(EXPORT ${TRELK_PACKAGE_NAME}Targets
    NAMESPACE ${TRELK_PACKAGE_NAME}::
    DESTINATION ${TRELK_CMAKE_PACKAGE_DIR}
    COMPONENT development)

# The library links nothing that a consumer has to find: pugixml is private to it.
file(WRITE ${TRELK_GENERATED_DIR}/${TRELK_PACKAGE_NAME}Config.cmake.in [=[
@PACKAGE_INIT@

include("${CMAKE_CURRENT_LIST_DIR}/@TRELK_PACKAGE_NAME@Targets.cmake")
check_required_components(@TRELK_PACKAGE_NAME@)
]=])
configure_package_config_file(
    ${TRELK_GENERATED_DIR}/${TRELK_PACKAGE_NAME}Config.cmake.in
    ${TRELK_GENERATED_DIR}/${TRELK_PACKAGE_NAME}Config.cmake
    INSTALL_DESTINATION ${TRELK_CMAKE_PACKAGE_DIR})
# The major version is the library's SOVERSION: within it, programs keep working.
write_basic_package_version_file(
    ${TRELK_GENERATED_DIR}/${TRELK_PACKAGE_NAME}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${TRELK_GENERATED_DIR}/${TRELK_PACKAGE_NAME}Config.cmake
    ${TRELK_GENERATED_DIR}/${TRELK_PACKAGE_NAME}ConfigVersion.cmake
    DESTINATION ${TRELK_CMAKE_PACKAGE_DIR}
    COMPONENT development)

# ---- pkg-config ----------------------------------------------------------------

# The prefix is found from the file's own place, so an installed tree can be moved
# or installed with another --prefix than the one configured.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(TRELK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(TRELK_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(TRELK_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
    file(RELATIVE_PATH TRELK_PC_UP "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" TRELK_PC_UP "${TRELK_PC_UP}")
    set(TRELK_PC_PREFIX "\${pcfiledir}/${TRELK_PC_UP}")
    set(TRELK_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(TRELK_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
file(CONFIGURE OUTPUT ${TRELK_GENERATED_DIR}/${TRELK_PACKAGE_NAME}.pc @ONLY CONTENT [=[
prefix=@TRELK_PC_PREFIX@
libdir=@TRELK_PC_LIBDIR@
includedir=@TRELK_PC_INCLUDEDIR@

Name: @TRELK_PACKAGE_NAME@
Description: Host library for the TRELK Ethernet motion controller
Version: @PROJECT_VERSION@
Libs: -L${libdir} -l@TRELK_PACKAGE_NAME@
Cflags: -I${includedir}
]=])
install(FILES ${TRELK_GENERATED_DIR}/${TRELK_PACKAGE_NAME}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT development)

# ---- Programs ------------------------------------------------------------------

# Programs in bin find the library in the tree they were installed with. Installed
# under /usr (as the Debian packages are) they carry no search path: the library
# lies in a folder the loader searches anyway, and Debian's policy forbids one.
file(RELATIVE_PATH TRELK_BIN_TO_LIB "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
foreach(program trelkctl trelk-sim)
    if(TARGET ${program})
        set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${TRELK_BIN_TO_LIB}")
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
        install(CODE "
            if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
                file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}/usr/${CMAKE_INSTALL_BINDIR}/${program}\")
            endif()
            " COMPONENT tools)
    endif()
endforeach()

# The Wireshark dissector, in the folder where Wireshark loads Lua plugins from.
install(FILES ${PROJECT_SOURCE_DIR}/tools/wireshark/trelk.lua
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/wireshark/plugins
    COMPONENT tools)

# The Python binding, where Debian's python3 finds packages; it loads the library by
# its SONAME through the system loader.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/trelk/
    DESTINATION lib/python3/dist-packages/trelk
    COMPONENT python
    FILES_MATCHING PATTERN "*.py"
    PATTERN "__pycache__" EXCLUDE)

# The example configuration, for users to copy and adapt to their machine.
set(TRELK_EXAMPLE_CONFIGURATION ${PROJECT_SOURCE_DIR}/sample/trelkConfig.xml)
if(EXISTS ${TRELK_EXAMPLE_CONFIGURATION})
    install(FILES ${TRELK_EXAMPLE_CONFIGURATION}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/${TRELK_PACKAGE_NAME}
        COMPONENT tools)
endif()

# The sample loads libTRELKMotionControlAPI.so and trelkConfig.xml from its own
# folder, so it gets a folder of its own holding both; bin has a link to it.
if(TARGET TRELKMotionAPI_Sample)
    install(TARGETS TRELKMotionAPI_Sample RUNTIME DESTINATION ${TRELK_SAMPLE_INSTALL_DIR} COMPONENT sample)
    if(EXISTS ${TRELK_EXAMPLE_CONFIGURATION})
        install(FILES ${TRELK_EXAMPLE_CONFIGURATION} DESTINATION ${TRELK_SAMPLE_INSTALL_DIR} COMPONENT sample)
    endif()
    file(RELATIVE_PATH TRELK_SAMPLE_TO_LIB "/prefix/${TRELK_SAMPLE_INSTALL_DIR}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
    file(RELATIVE_PATH TRELK_BIN_TO_SAMPLE "/prefix/${CMAKE_INSTALL_BINDIR}"
         "/prefix/${TRELK_SAMPLE_INSTALL_DIR}/TRELKMotionAPI_Sample")
    install(CODE "
        set(sampleDir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TRELK_SAMPLE_INSTALL_DIR}\")
        set(binDir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        message(STATUS \"Installing: \${sampleDir}/libTRELKMotionControlAPI.so\")
        file(CREATE_LINK \"${TRELK_SAMPLE_TO_LIB}/$<TARGET_SONAME_FILE_NAME:TRELKMotionControlAPI>\" \"\${sampleDir}/libTRELKMotionControlAPI.so\" SYMBOLIC)
        file(MAKE_DIRECTORY \"\${binDir}\")
        message(STATUS \"Installing: \${binDir}/TRELKMotionAPI_Sample\")
        file(CREATE_LINK \"${TRELK_BIN_TO_SAMPLE}\" \"\${binDir}/TRELKMotionAPI_Sample\" SYMBOLIC)
        " COMPONENT sample)
endif()
