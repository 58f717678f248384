# Installation and the Debian package: the tool and the virtual drive in bin/,
# the menu entry and its icon in share/; CPack's DEB generator turns that tree
# into build/axiscope-corvex_<version>_amd64.deb (scripts/package).
include(GNUInstallDirs)

install(TARGETS axiscope-corvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET drive-sim)
  install(TARGETS drive-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/axiscope-corvex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/axiscope-corvex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Installing needs only what is installed: without this, cpack's install step
# would first build every test and benchmark. scripts/package builds the two
# programs before it calls cpack.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(AXISCOPE_PACKAGE_MAINTAINER "Axiscope-Corvex maintainers <maintainers@users.noreply.c-seed-75124c1d.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Axiscope-Corvex")
set(CPACK_PACKAGE_CONTACT "${AXISCOPE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # name_version_arch.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${AXISCOPE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "commissioning tool for CANopen stepper drives (CiA 402)
Axiscope-Corvex connects to one CANopen stepper drive through a serial-to-CAN
adapter or a Qt CAN bus interface (SocketCAN, PEAK, virtualcan, ...): it shows
the drive's live state, reads and writes its parameters, runs motion tests,
saves and loads parameter files, and commissions drives from the command line
without a window. drive-sim, a virtual drive on a pseudo-terminal or a CAN bus,
stands in for the hardware.")
# The libraries the programs link come from dpkg-shlibdeps; Qt loads the CAN
# bus plugins at run time, so nothing links them and they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5serialbus5-plugins")
# The window's texts are Chinese by default.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")

include(CPack)
