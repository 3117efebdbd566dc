# Debian packages made with CPack (cpack --config CPackConfig.cmake in the build folder):
#   libtrelkmotioncontrolapi1     the library by its SONAME, trelkctl, trelk-sim, their
#                                 manual pages and the example configuration
#   libtrelkmotioncontrolapi-dev  the header, the CMake package, the pkg-config file and
#                                 the library's development link
# The sample window (component sample) is not packaged.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trelk-motion-control)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Host library for the TRELK Ethernet motion controller")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TRELK Motion Control API developers <trelk@localhost>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL runtime tools development)
set(CPACK_COMPONENT_RUNTIME_GROUP runtime)
set(CPACK_COMPONENT_TOOLS_GROUP runtime)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP development)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtrelkmotioncontrolapi${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "TRELKMotionControlAPI finds a TRELK controller on the local networks,
downloads the machine configuration and sends its commands; trelkctl drives it
from the command line and trelk-sim simulates a controller.")
# dpkg-shlibdeps finds what the library and the programs link (pugixml, libstdc++, libc).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtrelkmotioncontrolapi-dev)
set(CPACK_DEBIAN_DEVELOPMENT_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libtrelkmotioncontrolapi${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Development files: the C header, the CMake package
(TRELKMotionControlAPI::TRELKMotionControlAPI) and the pkg-config file.")

include(CPack)
