# Desktop integration, included by the top-level CMakeLists after the game and its assets:
# the menu entry, the icon and the manual page, where the freedesktop and FHS conventions say.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quorrin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUORRIN_ASSET_DIR}/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME quorrin.png)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quorrin.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
