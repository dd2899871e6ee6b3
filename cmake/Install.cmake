# What `cmake --install` puts where (GNU layout):
#   bin/covermaker, bin/covermaker-render     the program and the renderer
#   <libdir>/covermaker/SkinH_EL.dll          the skin engine
#   share/applications, share/metainfo        desktop entry, AppStream data
#   share/icons/hicolor/<size>/apps           the icon, PNG sizes and SVG
#
# The program looks for the engine next to itself and, when it is missing
# there, first tries to write it out there; in an installed, read-only
# bin directory that write fails quietly, and the ordinary library search
# finds the installed engine through the programs' run path, relative to
# where they lie, so the whole prefix can be moved.
include(GNUInstallDirs)

set(COVER_ENGINE_DIR ${CMAKE_INSTALL_LIBDIR}/covermaker)
file(RELATIVE_PATH engine_from_bin
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${COVER_ENGINE_DIR})
set_target_properties(covermaker covermaker-render PROPERTIES
  INSTALL_RPATH "$ORIGIN/${engine_from_bin}")

install(TARGETS covermaker covermaker-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS SkinH_EL LIBRARY DESTINATION ${COVER_ENGINE_DIR} NAMELINK_SKIP)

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
