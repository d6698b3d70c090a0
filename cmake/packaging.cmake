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
  # The set-up file type: shared-mime-info picks it up from mime/packages
  # (the Debian package's trigger runs update-mime-database).
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zentdsp-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME zentdsp.xml)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/org.example.zentdsp.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/packaging/org.example.zentdsp.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/org.example.zentdsp.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Manual pages, made from each program's --help and --version at build time.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(zent_man_pages)
  set(zent_man_programs zentdsp-cli zentdsp-ampsim)
  if(ZENT_BUILD_GUI)
    list(PREPEND zent_man_programs zentdsp)
  endif()
  set(zent_man_name_zentdsp "set-up tool for the DSP of two-way amplifiers")
  set(zent_man_name_zentdsp-cli "design, set-up file and amplifier functions of Zent DSP for scripts")
  set(zent_man_name_zentdsp-ampsim "amplifier simulator for Zent DSP on a pseudo-terminal")
  set(zent_man_help_zentdsp-cli --help-all)
  foreach(program IN LISTS zent_man_programs)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    if(DEFINED zent_man_help_${program})
      set(help_option ${zent_man_help_${program}})
    else()
      set(help_option --help)
    endif()
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
              ${HELP2MAN} --no-info --no-discard-stderr --section=1 --help-option=${help_option}
              --name=${zent_man_name_${program}} --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${program}
      COMMENT "Manual page of ${program}"
      VERBATIM)
    list(APPEND zent_man_pages ${page}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${zent_man_pages})
  install(FILES ${zent_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man or gzip not found: no manual pages (scripts/install-deps.sh installs help2man)")
  add_custom_target(man_pages)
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
