# What `cmake --install` puts under the prefix, and the Debian package (`cpack -G DEB`, or
# `make package`) made of the same files:
#   bin/zedozov
#   lib/libdravix_*.a, lib/libzorvant.a          the static libraries
#   include/dravix/<folder>/*.h                  the headers a fixture author uses, by their path
#                                                below src/, so that an include such as
#                                                "dravix/fixtures/ColumnFixture.h" reads the same
#                                                in the tree and installed; the runner's own
#                                                headers (run, suite, report, cli) are not installed
#   include/dravix/dravix/*.h                    the first release's paths ("dravix/ColumnFixture.h"),
#                                                forwarding to the headers above
#   lib/cmake/Dravix/                            the CMake package (find_package(Dravix))
#   lib/pkgconfig/dravix.pc, dravix-messenger.pc for pkg-config users
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DRAVIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Dravix)
set(DRAVIX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS zedozov RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Two export sets, so that a project that builds only engine runners never needs the TLS and
# HTTP development files that the message fixture's targets name.
install(TARGETS dravix_tools dravix_engine dravix_engine_whole dravix_runner dravix_main EXPORT DravixEngineTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT DravixEngineTargets NAMESPACE Dravix:: DESTINATION ${DRAVIX_CMAKE_DIR})
set(header_folders tools dravix/document dravix/engine dravix/binding dravix/fixtures)
if(DRAVIX_MESSENGER)
  install(TARGETS dravix_platform zorvant dravix_messenger EXPORT DravixMessengerTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT DravixMessengerTargets NAMESPACE Dravix:: DESTINATION ${DRAVIX_CMAKE_DIR})
  list(APPEND header_folders platform zorvant)
endif()
foreach(folder IN LISTS header_folders)
  get_filename_component(parent ${folder} DIRECTORY)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dravix/${parent}
          FILES_MATCHING PATTERN "*.h")
endforeach()
file(GLOB compat_headers ${PROJECT_SOURCE_DIR}/src/dravix/compat/*.h)
install(FILES ${compat_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dravix/dravix)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/DravixConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/generated/DravixConfig.cmake
                              INSTALL_DESTINATION ${DRAVIX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/generated/DravixConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/generated/DravixConfig.cmake ${PROJECT_BINARY_DIR}/generated/DravixConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/DravixRunner.cmake
        DESTINATION ${DRAVIX_CMAKE_DIR})

# The .pc files find the prefix from their own place, so the same files serve a temporary
# prefix, /usr/local and the Debian package.
file(RELATIVE_PATH DRAVIX_PC_PREFIX "/prefix/${DRAVIX_PKGCONFIG_DIR}" "/prefix")
set(pc_files dravix)
if(DRAVIX_MESSENGER)
  list(APPEND pc_files dravix-messenger)
endif()
foreach(pc IN LISTS pc_files)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/generated/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/generated/${pc}.pc DESTINATION ${DRAVIX_PKGCONFIG_DIR})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravix)
set(CPACK_PACKAGE_VENDOR "Dravix")
set(CPACK_PACKAGE_CONTACT "Dravix maintainers <dravix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fit-style acceptance test runner: zedozov, the fixture engine and its CMake package")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# zedozov's shared libraries (mimalloc is zedozov's alone, not the engine's; PCRE2 and md4c, which
# reads Markdown documents, are the engine's), and what a project that builds runners against the
# package needs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libssl3, libcurl4, libtinyxml2-9, libmimalloc2.0, libpcre2-32-0, libmd4c0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "g++, cmake, pkg-config, libtinyxml2-dev, libpcre2-dev, libmd4c-dev, libssl-dev, libcurl4-openssl-dev")
include(CPack)
