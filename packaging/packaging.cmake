# What a desktop installs: the program, its menu entry, its icons, its software-centre
# metadata and its manual page; `cmake --install` places them and CPack wraps the same files into a Debian package.
include(GNUInstallDirs)

# The day the current version was released, for the metadata's release entry and the changelog.
set(LOCKWREN_RELEASE_DATE 2026-12-16)
set(LOCKWREN_HOMEPAGE https://lockwren.org)
set(LOCKWREN_MAINTAINER "The Lockwren developers <developers@lockwren.org>")

set(LOCKWREN_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(LOCKWREN_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

configure_file(${LOCKWREN_PACKAGING_DIR}/app.desktop.in
  ${LOCKWREN_PACKAGING_OUT}/${LOCKWREN_APP_ID}.desktop @ONLY)
configure_file(${LOCKWREN_PACKAGING_DIR}/app.metainfo.xml.in
  ${LOCKWREN_PACKAGING_OUT}/${LOCKWREN_APP_ID}.metainfo.xml @ONLY)

execute_process(COMMAND date -u -R -d ${LOCKWREN_RELEASE_DATE}
  OUTPUT_VARIABLE LOCKWREN_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${LOCKWREN_PACKAGING_DIR}/changelog.in ${LOCKWREN_PACKAGING_OUT}/changelog @ONLY)
configure_file(${LOCKWREN_PACKAGING_DIR}/lockwren.1.in ${LOCKWREN_PACKAGING_OUT}/lockwren.1 @ONLY)
configure_file(${LOCKWREN_PACKAGING_DIR}/lockwren-browser-host.1.in
  ${LOCKWREN_PACKAGING_OUT}/lockwren-browser-host.1 @ONLY)

# The browser extension's host manifests: the installed ones name /usr/bin (they live in the
# browsers' own folders under /etc and /usr/lib, outside the prefix), and the build tree's
# native-messaging-hosts/{chromium,firefox}/ name the built host.
set(LOCKWREN_HOST_MANIFEST org.lockwren.browser_host.json)
foreach(browser chromium firefox)
  set(LOCKWREN_BROWSER_HOST_PATH /usr/bin/lockwren-browser-host)
  configure_file(${LOCKWREN_PACKAGING_DIR}/native-messaging-hosts/${browser}.json.in
    ${LOCKWREN_PACKAGING_OUT}/${browser}/${LOCKWREN_HOST_MANIFEST} @ONLY)
  set(LOCKWREN_BROWSER_HOST_PATH ${CMAKE_BINARY_DIR}/lockwren-browser-host)
  configure_file(${LOCKWREN_PACKAGING_DIR}/native-messaging-hosts/${browser}.json.in
    ${CMAKE_BINARY_DIR}/native-messaging-hosts/${browser}/${LOCKWREN_HOST_MANIFEST} @ONLY)
endforeach()

# The icon is drawn once as SVG; the fixed sizes are rendered from it.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)
set(LOCKWREN_ICON_SVG ${LOCKWREN_PACKAGING_DIR}/icon.svg)
set(LOCKWREN_ICON_SIZES 48 64 128 256)
set(packaging_outputs ${LOCKWREN_PACKAGING_OUT}/changelog.gz ${LOCKWREN_PACKAGING_OUT}/lockwren.1.gz
  ${LOCKWREN_PACKAGING_OUT}/lockwren-browser-host.1.gz)
foreach(size ${LOCKWREN_ICON_SIZES})
  set(png ${LOCKWREN_PACKAGING_OUT}/icon-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${LOCKWREN_ICON_SVG}
    DEPENDS ${LOCKWREN_ICON_SVG} VERBATIM)
  list(APPEND packaging_outputs ${png})
endforeach()
# -n: no name or time stamp in the header, so the same changelog gives the same bytes.
add_custom_command(OUTPUT ${LOCKWREN_PACKAGING_OUT}/changelog.gz
  COMMAND ${GZIP} -9n -c ${LOCKWREN_PACKAGING_OUT}/changelog > ${LOCKWREN_PACKAGING_OUT}/changelog.gz
  DEPENDS ${LOCKWREN_PACKAGING_OUT}/changelog)
foreach(page lockwren lockwren-browser-host)
  add_custom_command(OUTPUT ${LOCKWREN_PACKAGING_OUT}/${page}.1.gz
    COMMAND ${GZIP} -9n -c ${LOCKWREN_PACKAGING_OUT}/${page}.1 > ${LOCKWREN_PACKAGING_OUT}/${page}.1.gz
    DEPENDS ${LOCKWREN_PACKAGING_OUT}/${page}.1)
endforeach()
add_custom_target(lockwren_packaging_files ALL DEPENDS ${packaging_outputs})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(icons_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(TARGETS lockwren lockwren-browser-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS lockwren-page-extension LIBRARY DESTINATION ${LOCKWREN_PAGE_EXTENSIONS_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${LOCKWREN_PACKAGING_OUT}/chromium/${LOCKWREN_HOST_MANIFEST}
  DESTINATION /etc/chromium/native-messaging-hosts)
install(FILES ${LOCKWREN_PACKAGING_OUT}/chromium/${LOCKWREN_HOST_MANIFEST}
  DESTINATION /etc/opt/chrome/native-messaging-hosts)
install(FILES ${LOCKWREN_PACKAGING_OUT}/firefox/${LOCKWREN_HOST_MANIFEST}
  DESTINATION /usr/lib/mozilla/native-messaging-hosts)
install(FILES ${LOCKWREN_PACKAGING_OUT}/${LOCKWREN_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LOCKWREN_PACKAGING_OUT}/${LOCKWREN_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LOCKWREN_ICON_SVG} DESTINATION ${icons_dir}/scalable/apps
  RENAME ${LOCKWREN_APP_ID}.svg)
foreach(size ${LOCKWREN_ICON_SIZES})
  install(FILES ${LOCKWREN_PACKAGING_OUT}/icon-${size}.png
    DESTINATION ${icons_dir}/${size}x${size}/apps RENAME ${LOCKWREN_APP_ID}.png)
endforeach()
install(FILES ${LOCKWREN_PACKAGING_OUT}/lockwren.1.gz ${LOCKWREN_PACKAGING_OUT}/lockwren-browser-host.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Google Chrome reads its hosts from /etc/opt/chrome alone, a place Debian's rules keep for
# packages of /opt: the package says it knows.
install(FILES ${LOCKWREN_PACKAGING_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME lockwren)
install(FILES ${LOCKWREN_PACKAGING_DIR}/copyright ${LOCKWREN_PACKAGING_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lockwren)
set(CPACK_PACKAGE_VENDOR "The Lockwren developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local-first password manager")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lockwren keeps passwords and server logins in one vault file on the local\n"
  "disk, encrypted with AES-256-GCM under a key derived from the master password\n"
  "with Argon2id. Nothing leaves the machine: no network service, no account, no\n"
  "synchronisation. The interface is in Simplified Chinese.")
set(CPACK_PACKAGE_CONTACT "${LOCKWREN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LOCKWREN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No library names these: the interface's Chinese text and its emoji need the fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The host manifests under /etc are configuration: an upgrade keeps a changed one.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${LOCKWREN_PACKAGING_DIR}/conffiles)
include(CPack)
