# The Debian package: `make package` builds build/package/tapestra_VERSION_ARCH.deb with CPack.
# Everything a user installs beside the programs (manual pages, completions, AppStream
# metainfo, the package's copyright and changelog) is installed from here.

# The release: the version is the project's VERSION; the date goes into the metainfo and the
# package's changelog.
set(TAPESTRA_RELEASE_DATE 2026-12-31)
set(TAPESTRA_APP_ID "org.tapestra.Tapestra" CACHE STRING "AppStream component id")
set(TAPESTRA_HOMEPAGE "https://tapestra.invalid" CACHE STRING "the project's home page")
set(TAPESTRA_SCREENSHOT_URL "${TAPESTRA_HOMEPAGE}/screenshot.png" CACHE STRING
  "where the software centre fetches docs/screenshot.png from")
set(TAPESTRA_MAINTAINER "Tapestra developers <tapestra@tapestra.invalid>" CACHE STRING
  "the package's maintainer")
set(TAPESTRA_LICENSE "LicenseRef-proprietary" CACHE STRING "the program's licence (SPDX)")
set(TAPESTRA_LICENSE_TEXT "No licence has been granted: all rights are reserved by the authors."
  CACHE STRING "the licence's text for the package's copyright file")

set(package_files ${PROJECT_BINARY_DIR}/package-files)
string(SUBSTRING "${TAPESTRA_RELEASE_DATE}" 0 4 TAPESTRA_COPYRIGHT_YEAR)
execute_process(COMMAND date -u -R -d "${TAPESTRA_RELEASE_DATE}"
  OUTPUT_VARIABLE TAPESTRA_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(cmake/package/changelog.in ${package_files}/changelog @ONLY)
configure_file(cmake/package/copyright.in ${package_files}/copyright @ONLY)
add_custom_command(OUTPUT ${package_files}/changelog.gz
  COMMAND gzip -9nkf changelog
  DEPENDS ${package_files}/changelog
  WORKING_DIRECTORY ${package_files}
  VERBATIM)
add_custom_target(tapestra_package_files ALL DEPENDS ${package_files}/changelog.gz)

install(FILES ${TAPESTRA_DOCS_DIR}/tapestra-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TAPESTRA_DOCS_DIR}/tapestra-cli.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tapestra-cli)
install(FILES ${TAPESTRA_DOCS_DIR}/_tapestra-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${package_files}/copyright ${package_files}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TAPESTRA_APP)
  configure_file(src/app/data/tapestra.metainfo.xml.in
    ${package_files}/${TAPESTRA_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${TAPESTRA_DOCS_DIR}/tapestra.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${package_files}/${TAPESTRA_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tapestra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips, the compiler's notes too (package/strip.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/strip.cmake)
set(CPACK_PACKAGE_CONTACT "${TAPESTRA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer of DOS-era ANSI art")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tapestra plays ANSI art files byte by byte, as a terminal of the time drew\n\
them, into pages of 80 by 25 character cells. It saves every page as GIF,\n\
prints the picture or records the playback as an animated GIF.\n\
tapestra-cli does the same without a window, for scripts and the batch\n\
conversion of folders and art packs.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAPESTRA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found by shlibdeps from the binaries, but for what is loaded while running: libarchive, when a
# pack is first read, and Qt's platform plugins (X11, Wayland), without which the window cannot
# open on a desktop (libqt6gui6 only recommends them).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13 (>= 3.6), qt6-qpa-plugins")
# The console fonts give the default 8 x 16 cells; without them the built-in font is used.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS console-data)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
