# Installs seriport like any Linux desktop program and packs it as a Debian package:
#   cmake --install <build> --prefix <dir>      bin/, share/applications/, share/icons/,
#                                               share/man/, share/metainfo/, share/doc/
#   cpack -G DEB  (in <build>)                  seriport_<version>_<arch>.deb
include(GNUInstallDirs)

# SERIPORT_MAINTAINER, who answers for the package, is set in the top-level CMakeLists.txt:
# the package test is configured before this file is read.
# Where docs/screenshot.png is published (https), for software centres. Empty: the
# metainfo has no screenshot, since the project has no address of its own to point at.
set(SERIPORT_SCREENSHOT_URL "" CACHE STRING "https address of the published docs/screenshot.png")
# The AppStream component: a name in reverse-DNS form that must never change, not an address.
set(SERIPORT_APPSTREAM_ID org.seriport.seriport)

# What a Linux desktop and a Debian system look for; a Windows build carries its icon in
# the executable instead.
if(UNIX AND NOT APPLE)
  set(resources ${PROJECT_SOURCE_DIR}/src/resources)
  set(generated ${PROJECT_BINARY_DIR}/package)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(SERIPORT_GZIP gzip REQUIRED)

  # The icon theme: 32 x 32 is MAINICON itself, the other sizes and the scalable icon are
  # drawn from the same shapes by make_icon.py; menus that predate icon themes look in
  # pixmaps.
  set(theme ${generated}/icons)
  set(theme_icons)
  foreach(size 16 24 48 64 128 256)
    list(APPEND theme_icons ${theme}/${size}x${size}/apps/seriport.png)
  endforeach()
  list(APPEND theme_icons ${theme}/scalable/apps/seriport.svg)
  add_custom_command(
    OUTPUT ${theme_icons}
    COMMAND ${Python3_EXECUTABLE} ${resources}/icons/make_icon.py --theme ${theme}
    DEPENDS ${resources}/icons/make_icon.py
    COMMENT "Drawing the icon theme's sizes"
    VERBATIM)

  # The manual page and the changelog go gzipped, the way Debian installs documentation.
  set(man_page ${generated}/seriport.1.gz)
  set(changelog ${generated}/changelog.gz)
  foreach(pair "${PROJECT_SOURCE_DIR}/docs/man/seriport.1|${man_page}"
               "${PROJECT_SOURCE_DIR}/docs/changelog|${changelog}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 input)
    list(GET pair 1 output)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DGZIP=${SERIPORT_GZIP} -P
              ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
      VERBATIM)
  endforeach()

  set(metainfo ${generated}/${SERIPORT_APPSTREAM_ID}.metainfo.xml)
  add_custom_command(
    OUTPUT ${metainfo}
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${resources}/seriport.metainfo.xml.in
            -DCHANGELOG=${PROJECT_SOURCE_DIR}/docs/changelog -DOUTPUT=${metainfo}
            -DSCREENSHOT_URL=${SERIPORT_SCREENSHOT_URL} -P ${PROJECT_SOURCE_DIR}/cmake/Metainfo.cmake
    DEPENDS ${resources}/seriport.metainfo.xml.in ${PROJECT_SOURCE_DIR}/docs/changelog
            ${PROJECT_SOURCE_DIR}/cmake/Metainfo.cmake
    VERBATIM)

  # The machine-readable copyright file, its licence text taken from LICENSE.
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
  set(copyright_holder "")
  set(license_text "")
  set(in_text FALSE)
  foreach(line IN LISTS license_lines)
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
      set(copyright_holder ${CMAKE_MATCH_1})
      set(in_text TRUE)
    elseif(in_text)
      if(line STREQUAL "")
        string(APPEND license_text "\n .")
      else()
        string(APPEND license_text "\n ${line}")
      endif()
    endif()
  endforeach()
  string(REGEX REPLACE "^\n \\." "" license_text "${license_text}")
  if(NOT copyright_holder OR NOT license_text)
    message(FATAL_ERROR "LICENSE has no 'Copyright (c) ...' line followed by the licence")
  endif()
  set(copyright ${generated}/copyright)
  file(CONFIGURE OUTPUT ${copyright} CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: seriport

Files: *
Copyright: ${copyright_holder}
License: Expat
Comment: The MIT licence; Expat is its name in Debian.

License: Expat${license_text}
")

  add_custom_target(seriport_package_files ALL
                    DEPENDS ${theme_icons} ${man_page} ${changelog} ${metainfo})

  install(FILES ${resources}/seriport.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${resources}/icons/MAINICON.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME seriport.png)
  install(DIRECTORY ${theme}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${resources}/icons/MAINICON.png DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps
          RENAME seriport.png)
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${copyright} ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/seriport)
endif()

set(CPACK_PACKAGE_NAME seriport)
set(CPACK_PACKAGE_VENDOR "seriport developers")
set(CPACK_PACKAGE_CONTACT "${SERIPORT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial-port terminal with a Turkish interface")
# Each line is one line of the control file's Description: at most 79 columns after the
# leading space.
set(CPACK_PACKAGE_DESCRIPTION
    "Seri port arabirimi: pick serial port 1 to 4 and its rate, parity, data bits
and stop bits, open and close it with one button, watch every received chunk
as one log line (the code of its first character in hexadecimal and decimal,
then the chunk), and send a line of text in code page 1254. Characters that
cannot be typed go into the send line by their decimal or hexadecimal code.
.
The port can also be a pseudo-terminal, a built-in loopback, or a serial port
on another machine through RFC 2217 or a raw TCP connection.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY seriport)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SERIPORT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends comes from dpkg-shlibdeps: exactly the packages of the libraries the
# installed binary links, with the versions their symbols need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window layout is drawn for the metrics of the Windows dialog font; Liberation Sans
# matches them. Qt's own Turkish texts (the standard buttons of message boxes, the
# context menus of text fields) come from qt6-translations-l10n. The program works
# without either, so both are only recommended.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n")

include(CPack)
