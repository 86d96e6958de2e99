# Desktop integration, included by the top-level CMakeLists after the game and its assets:
# the menu entry, the icon and the manual page, where the freedesktop and FHS conventions say.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quorrin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUORRIN_ASSET_DIR}/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME quorrin.png)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quorrin.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The AppStream entry that software centres list, with the version and web address filled in.
set(QUORRIN_PROJECT_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX licence of the game, for the metainfo")
configure_file(${CMAKE_CURRENT_LIST_DIR}/com.brastovel.quorrin.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/com.brastovel.quorrin.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/com.brastovel.quorrin.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
