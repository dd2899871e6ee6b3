# What `cmake --install` puts where (GNU layout):
#   bin/covermaker, bin/covermaker-render     the program and the renderer
#   bin/covermaker-serve                      the cover server (serve/)
#   <libdir>/covermaker/SkinH_EL.dll          the skin engine
#   share/applications, share/metainfo        desktop entry, AppStream data
#   share/icons/hicolor/<size>/apps           the icon, PNG sizes and SVG
#
# The programs load the engine they carry: a correct copy in the library
# folder (found by its path from bin/, so the whole prefix can be moved) is
# used as it is and nothing is written into bin/. The installed engine is
# therefore the carried image itself, byte for byte, and the programs need no
# run path at all.
install(TARGETS covermaker covermaker-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${COVER_ENGINE_IMAGE} DESTINATION ${COVER_ENGINE_DIR} RENAME SkinH_EL.dll
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(desktop_id io.github.covermaker.CoverMaker)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/${desktop_id}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/${desktop_id}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/icon/hicolor/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
  FILES_MATCHING PATTERN "*.png")
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon/${desktop_id}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
