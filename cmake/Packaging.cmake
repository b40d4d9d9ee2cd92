# Installs seriport like any Linux desktop program and packs it as a Debian package:
#   cmake --install <build> --prefix <dir>      bin/, share/applications/, share/icons/
#   cpack -G DEB  (in <build>)                  seriport_<version>_<arch>.deb
include(GNUInstallDirs)

set(SERIPORT_DESKTOP_ENTRY ${PROJECT_SOURCE_DIR}/src/resources/seriport.desktop)
set(SERIPORT_ICON ${PROJECT_SOURCE_DIR}/src/resources/icons/MAINICON.png)

install(FILES ${SERIPORT_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The desktop entry names its icon "seriport"; the theme finds it by size, menus that
# predate icon themes look in pixmaps.
install(FILES ${SERIPORT_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME seriport.png)
install(FILES ${SERIPORT_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME seriport.png)

set(CPACK_PACKAGE_NAME seriport)
set(CPACK_PACKAGE_VENDOR "seriport")
set(CPACK_PACKAGE_CONTACT "seriport developers <seriport@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial-port terminal with a Turkish interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Seri port arabirimi: pick port 1 to 4 and its rate, parity, data bits and stop
bits, open and close it with one button, watch every received chunk as one log
line (the code of its first character in hexadecimal and decimal, then the chunk),
and send a line of text in code page 1254. Characters that cannot be typed go into
the send line by their decimal or hexadecimal code.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY seriport)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends comes from dpkg-shlibdeps: exactly the packages of the libraries the
# installed binary links, with the versions their symbols need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window layout is drawn for the metrics of the Windows dialog font; Liberation Sans
# matches them. Without it the program uses the desktop's sans face, so only recommend it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)

include(CPack)
