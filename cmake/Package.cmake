# The Debian package: `cpack -G DEB` in the build tree (after a build) makes
# covermaker_<version>_<arch>.deb from what `cmake --install` puts in /usr,
# with the copyright and changelog Debian wants under share/doc. The shared
# libraries it needs become dependencies through dpkg-shlibdeps; the fonts
# the cover is drawn in are named here, since no library links to them.
set(COVER_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/covermaker)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${COVER_DOC_DIR} RENAME copyright)

# The changelog, compressed without a timestamp so the package builds the
# same every time.
set(changelog_in ${PROJECT_SOURCE_DIR}/assets/package/changelog)
set(changelog_gz ${PROJECT_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package
  COMMAND gzip -9n -c ${changelog_in} > ${changelog_gz}
  DEPENDS ${changelog_in} VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} DESTINATION ${COVER_DOC_DIR})

set(CPACK_PACKAGE_NAME covermaker)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The covermaker developers")
set(CPACK_PACKAGE_CONTACT "The covermaker developers <maintainers@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make a joke school-textbook cover")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis above is the description's first line; CPack indents this
# text and marks its empty line as Debian wants.
set(CPACK_PACKAGE_DESCRIPTION "封面工坊 (covermaker) shows a school-textbook cover with a built-in cover
picture, an illustration and six texts laid over them, and a panel with one
box per text. Rewrite the texts, put them on the cover, pick a picture file
as the illustration and copy the finished cover as a picture.

The package also holds covermaker-render, which draws the same cover
without a display and writes it as a picture file.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engine lies in the package's own library folder (the programs load it
# by its path from bin/, not through a run path).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${COVER_ENGINE_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
# Qt's Chinese texts for dialogs and menus, and the toolkit's X11 platform
# plugins beyond the core one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-qpa-plugins")

include(CPack)
