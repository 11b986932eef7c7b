# What `cmake --install` puts under the prefix, and the Debian package made
# of it by CPack. bin/ and share/ are fixed: the reader finds its installed
# samples at ../share/qfb/Local from its own folder.

set(QFB_APP_ID org.qfb.QFB)
set(QFB_SCREENSHOT_URL "https://qfb.example.org/docs/" CACHE STRING
    "Web folder where docs/screenshot-*.png are published (named in the AppStream file)")

set(QFB_INSTALL_PROGRAMS qfbtool qfb-demo-forum)
if(TARGET qfb)
  list(PREPEND QFB_INSTALL_PROGRAMS qfb)
endif()
install(TARGETS ${QFB_INSTALL_PROGRAMS} RUNTIME DESTINATION bin)
# qfbtool starts them for its fetch and archive commands.
install(TARGETS qfbtool-fetch qfbtool-archive qfbtool-picture RUNTIME DESTINATION lib/qfb)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Local DESTINATION share/qfb)

install(FILES ${CMAKE_SOURCE_DIR}/data/${QFB_APP_ID}.desktop DESTINATION share/applications)
configure_file(${CMAKE_SOURCE_DIR}/data/${QFB_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/data/${QFB_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/${QFB_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${QFB_APP_ID}.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/qfb-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${QFB_APP_ID}.png)
endforeach()

# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh).
set(CPACK_PACKAGE_NAME qfb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QFB")
set(CPACK_PACKAGE_CONTACT "QFB <qfb@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reader for the Lumivore photography forum")
set(CPACK_PACKAGE_DESCRIPTION
    "QFB reads the public forum of the photography magazine Lumivore: forums as a tree,\n\
discussions in sortable grids, messages with quotations, links and picture\n\
thumbnails, a picture viewer, search, copy to the clipboard, and a Bonus window\n\
of other pages for photographers. French user interface. Also holds qfbtool\n\
(the parsers on the command line) and qfb-demo-forum (a local demo forum).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the X and Wayland
# platform plug-ins, Qt's French texts, the Tahoma font of the windows.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, qt6-wayland")
include(CPack)
