# What `cmake --install` puts in place and how CPack packs it for Debian:
#   runtime  libzentrova.so.N                     -> package libzentrova0
#   dev      headers, CMake package, pkg-config   -> package libzentrova-dev
#   cli      zentrova-cli                         -> package zentrova-cli
#   python   the `zentrova` module                -> package python3-zentrova
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Applications link the soname, which changes with the major version.
set_target_properties(zentrova PROPERTIES VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})

install(TARGETS zentrova EXPORT ZentrovaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/zentrova
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

set(ZENTROVA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zentrova)
install(EXPORT ZentrovaTargets NAMESPACE Zentrova:: DESTINATION ${ZENTROVA_CMAKE_DIR}
  COMPONENT dev)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/ZentrovaConfig.cmake.in
  ${CMAKE_BINARY_DIR}/ZentrovaConfig.cmake INSTALL_DESTINATION ${ZENTROVA_CMAKE_DIR})
# 0.x releases promise nothing across minor versions; from 1.0 on, the major version.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(ZENTROVA_COMPATIBILITY SameMinorVersion)
else()
  set(ZENTROVA_COMPATIBILITY SameMajorVersion)
endif()
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZentrovaConfigVersion.cmake
  COMPATIBILITY ${ZENTROVA_COMPATIBILITY})
install(FILES ${CMAKE_BINARY_DIR}/ZentrovaConfig.cmake ${CMAKE_BINARY_DIR}/ZentrovaConfigVersion.cmake
  DESTINATION ${ZENTROVA_CMAKE_DIR} COMPONENT dev)

# The file finds its prefix from where it lies, so an installed tree can be moved.
file(RELATIVE_PATH ZENTROVA_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${CMAKE_SOURCE_DIR}/cmake/zentrova.pc.in ${CMAKE_BINARY_DIR}/zentrova.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zentrova.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT dev)

if(TARGET zentrova-cli)
  install(TARGETS zentrova-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
endif()

# Debian's python3 looks in lib/python3/dist-packages under its prefix.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/zentrova
  DESTINATION lib/python3/dist-packages COMPONENT python
  PATTERN __pycache__ EXCLUDE)
# The gallery code the module calls lies in the package beside it.
if(TARGET zentrova-gallery)
  install(TARGETS zentrova-gallery LIBRARY DESTINATION lib/python3/dist-packages/zentrova
    COMPONENT python)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zentrova developers <zentrova@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fingerprint recognition library")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package build keeps debug information for the build tree; packages go without.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev cli python)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(ZENTROVA_RUNTIME_PACKAGE libzentrova${PROJECT_VERSION_MAJOR})
set(ZENTROVA_SAME_RUNTIME "${ZENTROVA_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ZENTROVA_RUNTIME_PACKAGE})
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Fingerprint recognition library\n Extracts minutiae templates from 280 x 320 gray images and compares them.")
# The shlibs file lets packages built against the library depend on it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzentrova-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${ZENTROVA_SAME_RUNTIME}")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Fingerprint recognition library: development files\n Headers, CMake package (Zentrova::zentrova) and pkg-config file.")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME zentrova-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_CLI_DESCRIPTION
  "Fingerprint recognition: command-line program\n Extraction, comparison, enrolment and template exchange from the shell.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zentrova)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# Not "all": libzentrova-gallery.so lies in the module's folder.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${ZENTROVA_SAME_RUNTIME}, python3, python3-numpy")
# Image files and PIL images as extraction input; galleries searched on Dask.
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-pil")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
  "Fingerprint recognition: Python module\n The zentrova module over the library's C interface.")
include(CPack)
