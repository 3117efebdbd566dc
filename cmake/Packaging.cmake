# Debian packages made with CPack (cpack -G DEB in the build folder), laid out as
# Debian's policy asks as far as CPack allows:
#   libtrelkmotioncontrolapi1     the library by its SONAME, in /usr/lib/<multiarch>
#   trelk-tools                   trelkctl, trelk-sim, their manual pages, the example
#                                 configuration and the Wireshark dissector
#   libtrelkmotioncontrolapi-dev  the header, the CMake package, the pkg-config file and
#                                 the library's development link
#   python3-trelk                 the Python binding (architecture all)
# Each package's description starts with its synopsis (no common summary: CPack
# would put it first in every one). Each carries /usr/share/doc/<package>/copyright and changelog.Debian.gz. A cross
# build makes them for its target's architecture. The sample window (component
# sample) is not packaged.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trelk-motion-control)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(TRELK_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TRELK Motion Control API developers <trelk-dev@example.org>")
set(CPACK_DEBIAN_PACKAGE_SOURCE trelk-motion-control)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Files root:root, directories 0755, files 0644 (programs 0755), as dpkg-deb checks.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian's name of the target architecture.
if(CMAKE_CROSSCOMPILING)
    set(TRELK_DEBIAN_ARCHITECTURE_OF_s390x-linux-gnu s390x)
    set(TRELK_DEBIAN_ARCHITECTURE_OF_aarch64-linux-gnu arm64)
    set(TRELK_DEBIAN_ARCHITECTURE_OF_arm-linux-gnueabihf armhf)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TRELK_DEBIAN_ARCHITECTURE_OF_${TRELK_TARGET_TRIPLET}})
    if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        message(FATAL_ERROR "No Debian architecture known for the target ${TRELK_TARGET_TRIPLET}")
    endif()
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL runtime tools development python)

# ---- copyright and changelog, in every package's documentation folder ------------
set(TRELK_DEBIAN_SOURCE_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(TRELK_DEBIAN_BINARY_DIR ${PROJECT_BINARY_DIR}/debian)
configure_file(${TRELK_DEBIAN_SOURCE_DIR}/changelog.in ${TRELK_DEBIAN_BINARY_DIR}/changelog.Debian @ONLY)
# Compressed without a name or time stamp, so that every build gives the same bytes.
add_custom_command(OUTPUT ${TRELK_DEBIAN_BINARY_DIR}/changelog.Debian.gz
    COMMAND gzip -9nkf ${TRELK_DEBIAN_BINARY_DIR}/changelog.Debian
    DEPENDS ${TRELK_DEBIAN_BINARY_DIR}/changelog.Debian
    COMMENT "changelog.Debian.gz"
    VERBATIM)
add_custom_target(trelk_debian_changelog ALL DEPENDS ${TRELK_DEBIAN_BINARY_DIR}/changelog.Debian.gz)

set(TRELK_DEBIAN_PACKAGE_OF_runtime libtrelkmotioncontrolapi${PROJECT_VERSION_MAJOR})
set(TRELK_DEBIAN_PACKAGE_OF_tools trelk-tools)
set(TRELK_DEBIAN_PACKAGE_OF_development libtrelkmotioncontrolapi-dev)
set(TRELK_DEBIAN_PACKAGE_OF_python python3-trelk)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    set(package ${TRELK_DEBIAN_PACKAGE_OF_${component}})
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
    set(CPACK_DEBIAN_${upper}_FILE_NAME DEB-DEFAULT)
    install(FILES ${TRELK_DEBIAN_SOURCE_DIR}/copyright ${TRELK_DEBIAN_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
        COMPONENT ${component})
endforeach()

# ---- what each package holds and needs ---------------------------------------------
set(TRELK_LIBRARY_DEPENDENCY "${TRELK_DEBIAN_PACKAGE_OF_runtime} (>= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "host library for the TRELK Ethernet motion controller
TRELKMotionControlAPI finds a TRELK controller on the local networks,
downloads the machine configuration and sends its commands, through a flat
C interface.")
# The loader's cache is renewed by libc-bin's trigger. (CPack also writes a postinst
# and a postrm calling ldconfig for a library under /usr/lib, which the trigger
# makes redundant; lintian warns of them.)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${TRELK_DEBIAN_SOURCE_DIR}/triggers)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line client and simulator for the TRELK motion controller
trelkctl drives a TRELK controller from the command line, one session per
invocation; trelk-sim simulates a controller for work without hardware. With
the example machine configuration and a Wireshark dissector of the protocol.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "tshark | wireshark")
# The library of this build, which dpkg-shlibdeps cannot know (not installed).
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${TRELK_LIBRARY_DEPENDENCY}")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${TRELK_DEBIAN_PACKAGE_OF_runtime} (= ${TRELK_DEBIAN_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files of the TRELK motion controller library
The C header, the CMake package (TRELKMotionControlAPI::TRELKMotionControlAPI)
and the pkg-config file of TRELKMotionControlAPI.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, ${TRELK_LIBRARY_DEPENDENCY}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-matplotlib")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python binding of the TRELK motion controller library
The package trelk binds every export of TRELKMotionControlAPI with ctypes and
offers a Controller that exchanges the status in the background; trelk.plot
draws a trace recorded by trelkctl.")

# dpkg-shlibdeps finds what the library and the programs link (pugixml, libstdc++,
# libc, and the library for the programs). It knows only this machine's
# architecture: a cross build names the Debian packages its target's run-time
# libraries come in itself (scripts/test-packages.sh checks them against the
# libraries the files need). A cross build links pugixml into the library, as
# install-deps-cross.sh builds it from Debian's sources without a shared library.
if(NOT CMAKE_CROSSCOMPILING)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
else()
    set(TRELK_RUNTIME_LIBRARIES "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${TRELK_RUNTIME_LIBRARIES}")
    string(PREPEND CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${TRELK_RUNTIME_LIBRARIES}, ")
endif()

# What scripts/test-packages.sh needs to know of this build: where the library goes,
# the C compiler of a consumer and how the target's programs start here.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " TRELK_PACKAGE_TEST_EMULATOR)
file(CONFIGURE OUTPUT ${TRELK_DEBIAN_BINARY_DIR}/build.env @ONLY CONTENT [=[
libdir="@CMAKE_INSTALL_LIBDIR@"
c_compiler="@CMAKE_C_COMPILER@"
emulator="@TRELK_PACKAGE_TEST_EMULATOR@"
]=])

include(CPack)
