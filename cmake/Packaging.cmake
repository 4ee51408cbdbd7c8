# Install rules and the Debian package for JEX Studio.
#
# Include this file from the root CMakeLists.txt after the `jex-studio` target exists:
#
#   include(cmake/Packaging.cmake)
#
# Then:
#   cmake --build build && (cd build && cpack)   ->  build/jex-studio_<version>_<arch>.deb
#   bash packaging/check-package.sh build/jex-studio_*.deb
#
# The package's dependencies come from dpkg-shlibdeps (Debian package dpkg-dev) run on the
# installed binary, merged with the fixed list in CPACK_DEBIAN_PACKAGE_DEPENDS below (python3:
# the encoder and orchestrator scripts are started through it at run time).

include_guard(GLOBAL)

if(NOT TARGET jex-studio)
  message(STATUS "Packaging: no target 'jex-studio' (window shell not built); install rules "
                 "and the Debian package are skipped")
  return()
endif()

include(GNUInstallDirs)

get_filename_component(_jex_pkg_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(_jex_app_id "com.quorvane.jex-studio")
set(_jex_icons "${_jex_pkg_root}/icons")
set(_jex_packaging "${_jex_pkg_root}/packaging")

# --- Install rules --------------------------------------------------------------------------

install(TARGETS jex-studio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES "${_jex_packaging}/${_jex_app_id}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
# The release it describes is the project version.
configure_file("${_jex_packaging}/${_jex_app_id}.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/${_jex_app_id}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/${_jex_app_id}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# Fixed-size icons: source file in icons/ -> hicolor size folder.
foreach(_jex_pair IN ITEMS "32x32.png|32x32" "128x128.png|128x128" "128x128@2x.png|256x256")
  string(REPLACE "|" ";" _jex_pair "${_jex_pair}")
  list(GET _jex_pair 0 _jex_icon_file)
  list(GET _jex_pair 1 _jex_icon_size)
  install(FILES "${_jex_icons}/${_jex_icon_file}"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${_jex_icon_size}/apps
          RENAME ${_jex_app_id}.png)
endforeach()
install(FILES "${_jex_icons}/icon.svg"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
        RENAME ${_jex_app_id}.svg)

# --- CPack: one .deb ------------------------------------------------------------------------

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "jex-studio")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_CONTACT "Tavik + Pelko — KORL/JEX Master Programmers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "JEX Studio — Quorvane GUI")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A C source editor that sends code to the JEX encoder, in one GTK window\n"
  "around a WebKitGTK page: edit, encode, run and benchmark, with a dashboard\n"
  "and an output log.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "jex-studio")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME "jex-studio")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)          # jex-studio_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Description: synopsis from CPACK_PACKAGE_DESCRIPTION_SUMMARY, body from CPACK_PACKAGE_DESCRIPTION.
# Library dependencies are found by dpkg-shlibdeps; CPack appends them to this list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/_CPack_Packages/")

include(CPack)
