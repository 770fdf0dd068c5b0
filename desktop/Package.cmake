# `cpack -G DEB` in the build folder makes zimble_VERSION_ARCH.deb of what
# `cmake --install` puts under /usr. Its dependencies come from the
# program's libraries (dpkg-shlibdeps), plus libnotify, which the program
# opens only when it shows a notification.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zimble)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quibbo Games")
set(CPACK_PACKAGE_CONTACT "Quibbo Games <support@quibbo.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dot game for young children")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zimble is a game of coloured dots for small hands: pop drifting dots,\n\
drag them into a black hole, tap numbered dots in counting order, or throw\n\
confetti with touches and shakes. Full screen locks the keyboard, so a\n\
child cannot leave the game by accident; a parents' area behind a\n\
two-finger check holds the settings and the background music.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quibbo.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libnotify4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
