# make install and make package.
#
# Installed layout (under CMAKE_INSTALL_PREFIX, honouring DESTDIR):
#   lib/nimbral/            the application folder: bin/nimbral, bin/config.xml (a
#                           link to the packaged configuration below),
#                           lib/ (the web-process extension), Resources (a link to
#                           share/nimbral/Resources: pages and images are
#                           architecture-independent data)
#   etc/nimbral/config.xml  the packaged configuration (/etc/nimbral/config.xml when
#                           the prefix is /usr, as in the Debian package, where it
#                           is a conffile: upgrades keep the administrator's edits)
#   bin/nimbral             a link to lib/nimbral/bin/nimbral (the program finds its
#                           folder from its own executable, so the link is enough)
#   share/applications/, share/icons/hicolor/, share/metainfo/, share/man/man1/
include(GNUInstallDirs)

set(NIMBRAL_INSTALL_APP_DIR lib/nimbral)

# The two binaries as targets (so that the package strips them), the rest of the
# folder as it was built.
install(TARGETS nimbral DESTINATION ${NIMBRAL_INSTALL_APP_DIR}/bin)
install(TARGETS nimbralwebext DESTINATION ${NIMBRAL_INSTALL_APP_DIR}/lib)
install(DIRECTORY ${NIMBRAL_APP_DIR}/ DESTINATION ${NIMBRAL_INSTALL_APP_DIR}
  USE_SOURCE_PERMISSIONS
  PATTERN "bin/nimbral" EXCLUDE
  PATTERN "bin/config.xml" EXCLUDE
  PATTERN "Resources" EXCLUDE
  PATTERN "lib/libnimbralwebext.so" EXCLUDE)
install(DIRECTORY ${NIMBRAL_RESOURCES_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/nimbral)
install(CODE "
  file(CREATE_LINK ../../${CMAKE_INSTALL_DATADIR}/nimbral/Resources
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${NIMBRAL_INSTALL_APP_DIR}/Resources\" SYMBOLIC)
")
# The configuration folder follows the prefix given at install time
# (cmake --install --prefix, make install PREFIX=...).
install(CODE "
  if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
    set(_etc /etc/nimbral)
  else()
    set(_etc \"\${CMAKE_INSTALL_PREFIX}/etc/nimbral\")
  endif()
  # file(INSTALL) adds DESTDIR itself.
  file(INSTALL \"${NIMBRAL_BIN_DIR}/config.xml\" DESTINATION \"\${_etc}\"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${NIMBRAL_INSTALL_APP_DIR}/bin/config.xml\")
  file(REMOVE \"\${_link}\")
  file(CREATE_LINK \"\${_etc}/config.xml\" \"\${_link}\" SYMBOLIC)
")
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  file(CREATE_LINK ../${NIMBRAL_INSTALL_APP_DIR}/bin/nimbral \"\${_bin}/nimbral\" SYMBOLIC)
")

install(FILES ${NIMBRAL_DESKTOP_SOURCE_DIR}/${NIMBRAL_DESKTOP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${NIMBRAL_DESKTOP_SOURCE_DIR}/${NIMBRAL_DESKTOP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${NIMBRAL_ICON_SVG}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${NIMBRAL_ICON_SIZES})
  install(FILES ${NIMBRAL_ICON_DIR}/${size}x${size}/apps/${NIMBRAL_DESKTOP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
if(NIMBRAL_MAN_PAGE)
  install(FILES ${NIMBRAL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${NIMBRAL_DESKTOP_SOURCE_DIR}/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nimbral)
install(FILES ${NIMBRAL_DESKTOP_SOURCE_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME nimbral)

# The package's changelog, compressed as Debian wants it.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9n -c ${NIMBRAL_DESKTOP_SOURCE_DIR}/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${NIMBRAL_DESKTOP_SOURCE_DIR}/changelog)
add_custom_target(nimbral_doc_files ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)

# A direct install refreshes the desktop's caches; a staged one (DESTDIR, the
# package) leaves that to the package manager's triggers.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(_udd update-desktop-database)
    if(_udd)
      execute_process(COMMAND \${_udd} -q \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    endif()
    find_program(_guic gtk-update-icon-cache)
    if(_guic)
      execute_process(COMMAND \${_guic} -q -t -f \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor\")
    endif()
  endif()
")

# make package: a Debian package whose Depends come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbral)
set(CPACK_PACKAGE_VERSION ${NIMBRAL_VERSION})
set(CPACK_PACKAGE_VENDOR "The Nimbral developers")
set(CPACK_PACKAGE_CONTACT "The Nimbral developers <developers@nimbral.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop host for an instant-messaging web application")
set(CPACK_PACKAGE_DESCRIPTION "Nimbral runs an instant-messaging web application in native
desktop windows and adds what a web page cannot do on its own: desktop
notifications, a tray menu with an unread badge, global hot keys, chat links
from other programs, screenshots, HTML chat logs and credentials kept in the
desktop keyring.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, dunst | notification-daemon")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.nimbral.example/")
# The packaged configuration is a conffile.
file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "/etc/nimbral/config.xml\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
