# Installation of the desktop entry and icon, and the Debian package.
#
#   cmake --install build --prefix /usr/local
#   cpack --config build/CPackConfig.cmake      # zentdsp_<version>_<arch>.deb
#
# The programs install themselves (their folders' install rules). Nothing
# the tool writes lives beside them once installed: the settings file and
# the traffic log go to ~/.config/zentdsp when the program folder is not
# writable.
if(ZENT_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zentdsp.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zentdsp.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zentdsp")
set(CPACK_PACKAGE_VENDOR "Zent DSP developers")
set(CPACK_PACKAGE_CONTACT "Zent DSP developers <zentdsp@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Set-up tool for the DSP of two-way amplifiers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Designs the equalizers, crossovers, gains and delays of a two-way amplifier's DSP, shows their "
       "responses and downloads them over RS-232. Includes a command line (zentdsp-cli) and an amplifier "
       "simulator (zentdsp-ampsim).")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window and desktop icons are SVG, drawn by Qt's SVG plug-ins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/zentdsp")
include(CPack)
