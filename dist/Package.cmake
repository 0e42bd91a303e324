# The Debian package: "cmake --build build --target package" makes halcyon_<version>_<arch>.deb
# of everything "cmake --install" puts below /usr, whatever prefix the build was configured for.
set(HALCYON_PACKAGE_MAINTAINER "Halcyon maintainers <maintainers@users.noreply.c-seed-282bdd36.example>"
    CACHE STRING "The Maintainer field of the Debian package: name <address>")
set(HALCYON_PACKAGE_HOMEPAGE "" CACHE STRING "The Homepage field of the Debian package, when there is one")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halcyon)
set(CPACK_PACKAGE_VENDOR "Halcyon")
set(CPACK_PACKAGE_CONTACT "${HALCYON_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${HALCYON_PACKAGE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "moderation bots for Battle.net chat channels")
set(CPACK_PACKAGE_DESCRIPTION [=[
Halcyon runs many chat bots from one window. Each bot logs an account on
to a Battle.net chat server, joins its home channel and guards it: it
answers commands typed by trusted users, bans by name, tag, phrase, ping,
client and address rules, stops floods and mass joins, and paces
everything it says so that the server never drops it.

halcyon-cli runs the same bots without a window, on a server: from the
command line or as a systemd user service, with an optional web panel.]=])

# Installed as "cmake --install --prefix /usr" into the staging folder (DESTDIR), so that the user
# unit is placed and filled in for /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips programs (the debug information stays in the build).
set(CPACK_HALCYON_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/StripPackage.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies as dpkg-shlibdeps (dpkg-dev) finds them in the two programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its PostgreSQL driver at run time, so no library names it: profiles on shared lists need it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
