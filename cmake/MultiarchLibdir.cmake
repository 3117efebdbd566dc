# Libraries go to Debian's multiarch folder, lib/<triple> (lib/x86_64-linux-gnu,
# lib/aarch64-linux-gnu, ...), for every install prefix, so that a plain install
# and the Debian packages have the same layout. Included before GNUInstallDirs,
# which would choose it only for the prefix /usr. A build configured with the
# single folder of other days ("lib") moves too; another folder given on the
# command line stays.
if(WIN32)
    return()
endif()
if(TRELK_TARGET_TRIPLET)
    set(TRELK_MULTIARCH ${TRELK_TARGET_TRIPLET})
elseif(CMAKE_LIBRARY_ARCHITECTURE)
    set(TRELK_MULTIARCH ${CMAKE_LIBRARY_ARCHITECTURE})
endif()
if(TRELK_MULTIARCH AND (NOT CMAKE_INSTALL_LIBDIR OR CMAKE_INSTALL_LIBDIR STREQUAL "lib"))
    set(CMAKE_INSTALL_LIBDIR lib/${TRELK_MULTIARCH} CACHE PATH "Object code libraries (lib/<multiarch>)" FORCE)
endif()
