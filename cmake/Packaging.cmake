# The Debian package (scripts/package): CPack installs the program for
# /usr into a staging folder and packs it. PackageFiles.cmake then adds what
# Debian asks of every package there.
set(T740_PACKAGE_MAINTAINER "t740lmx developers <t740lmx@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME t740lmx)
set(CPACK_PACKAGE_VENDOR "the t740lmx developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for the T740 RGB mechanical keyboard")
set(CPACK_PACKAGE_DESCRIPTION
    "Sets what each key of the T740 gaming keyboard (USB 0C45:5004) does, records\n"
    "macros, chooses lighting effects and per-key colours, and switches, backs up\n"
    "and restores the keyboard's three on-board profiles. The desktop program\n"
    "t740lmx waits in the system tray, t740ctl does the same from scripts, and\n"
    "t740-sim controls the simulated keyboard both can run on.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install scripts place the autostart entry and the udev rule by the
# prefix, which they see only when CPack installs with DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${T740_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The desktop program cannot show a window without a platform plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Every file under /etc is a conffile: an administrator's edit survives an
# upgrade, and only a purge removes it.
set(T740_PACKAGE_CONFFILES /etc/xdg/autostart/${T740_APP_ID}.desktop)
list(JOIN T740_PACKAGE_CONFFILES "\n" conffiles)
file(WRITE ${PROJECT_BINARY_DIR}/deb/conffiles "${conffiles}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/deb/conffiles)

string(TIMESTAMP T740_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(T740_PACKAGE_COPYRIGHT ${PROJECT_SOURCE_DIR}/data/package/copyright)
configure_file(${PROJECT_SOURCE_DIR}/data/package/PackageFiles.cmake.in
               ${PROJECT_BINARY_DIR}/PackageFiles.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/PackageFiles.cmake)
include(CPack)
