# Installing and packaging. `cmake --install BUILD --prefix P` puts the programs in P/bin and
# the files the program reads (language file, pictures, user manuals) in P/share/tvk, where
# the program looks when they are not beside it; a desktop entry and an icon go where
# desktops find them. `cpack -G DEB` in the build folder makes a Debian package of the same.
include(GNUInstallDirs)

install(TARGETS tvk tvk-cli tvk-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/tvk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/tvk.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The shipped files themselves are installed by resources/ (tvk_shipped) and the manuals by
# resources/manual/.

set(CPACK_PACKAGE_NAME tvk)
set(CPACK_PACKAGE_VENDOR "TVK Field Tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration and monitoring tool for the TVK field device")
set(CPACK_PACKAGE_DESCRIPTION
  "Configures and watches one TVK network measuring device over Modbus RTU (serial port),\n Modbus TCP or RTU frames over TCP; with a command-line master and a simulated device.")
set(CPACK_PACKAGE_CONTACT "TVK Field Tools <tvk@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tvk.example.org")
# The shared libraries the programs link are found by dpkg-shlibdeps where it is at hand
# (Debian's dpkg-dev); otherwise the Qt packages are named here. The panels name the
# DejaVu fonts.
find_program(TVK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TVK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), libqt6serialport6 (>= 6.4), libqt6charts6 (>= 6.4), fonts-dejavu-core")
endif()
set(CPACK_STRIP_FILES ON)
# Opening the PDF manuals needs a desktop viewer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
