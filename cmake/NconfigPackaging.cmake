# `make package` (cpack -G DEB in the build folder): a Debian package of what
# `cmake --install` puts in place, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nconfig)
set(CPACK_PACKAGE_VENDOR "Nconfig developers")
set(CPACK_PACKAGE_CONTACT "Nconfig developers <nconfig@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for GSM/GPRS alarm communicators")
# The long description, in lines short enough for the package tools.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Nconfig configures GSM/GPRS alarm communicators (N20, N20D, N20F, N05, N3"
  "and kin) over a serial port, or remotely over GPRS: it identifies the"
  "device, reads, validates and writes its configuration, keeps configurations"
  "in settings files, restores factory settings and loads new firmware."
  "A built-in demo device needs no hardware. The command-line tools"
  "nconfig-cli and nconfig-devsim come with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt, QtKeychain, the C++ runtime) as
# dpkg-shlibdeps finds them; the platform plugins that show the window, the
# SQLite and PostgreSQL drivers of the archive, Qt's own translations and
# libsecret (which QtKeychain loads to reach the Secret Service) are loaded at
# run time, so they are named here, and so is the font the commissioning
# report is set in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, libsecret-1-0, fonts-dejavu-core")
include(CPack)
