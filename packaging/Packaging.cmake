# Two Debian packages, made by CPack from the install rules' components:
#   quillmere-cli  the console program, its manuals and its bash completion;
#                  nothing of Qt
#   quillmere      the window, its desktop entry, icons, catalogue entry and
#                  manuals; Qt and Qt's Chinese translations
# Their library dependencies are found by dpkg-shlibdeps. Each carries the
# copyright file and the Debian changelog in /usr/share/doc/<package>, and
# lintian's overrides for what applies only to packages of the Debian archive.

set(quill_packages cli quillmere-cli)
if(QUILL_BUILD_WINDOW)
  list(APPEND quill_packages window quillmere)
endif()

# The copyright file, the changelog and lintian's overrides belong to the
# packages only: a plain install (cmake --install) leaves them out.
set(CPACK_COMPONENTS_ALL)
while(quill_packages)
  list(POP_FRONT quill_packages component package)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${doc} COMPONENT ${component} EXCLUDE_FROM_ALL)
  # The changelog goes in under the name Debian gives a packaged program's.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/${package}/changelog.Debian COPYONLY)
  quill_install_gzipped(${CMAKE_CURRENT_BINARY_DIR}/${package}/changelog.Debian ${doc} ${component} EXCLUDE_FROM_ALL)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/lintian-overrides.in ${CMAKE_CURRENT_BINARY_DIR}/${package}/lintian @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}/lintian RENAME ${package}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component} EXCLUDE_FROM_ALL)
endwhile()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VENDOR "Quillmere developers")
set(CPACK_PACKAGE_CONTACT "Quillmere developers <quillmere@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUILL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE quillmere)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUILL_MAKER_ADDRESS})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_COMPONENT_CLI_DESCRIPTION
    "console program that turns a folder's texts and pictures into web pages
quillmere-cli turns every text file and picture (GIF, JPEG, PNG, BMP) of a
folder, and of its subfolders, into an XHTML page written beside it, in
GB2312 or UTF-8. Its messages are in Simplified Chinese. It asks before it
replaces a page, or is told the answer in advance, and its exit status
tells how the run ended.
.
This package holds the console program, for scripts and batch use; the
package quillmere holds the window.")

# The window's Chinese needs Qt's own translations (the standard buttons and
# the folder picker) and a font with Chinese characters.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "fonts-arphic-uming | fonts-noto-cjk")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION
    "convert the text files and pictures of a folder into web pages
Quillmere turns every text file and picture (GIF, JPEG, PNG, BMP) of a
folder, and of its subfolders if asked, into an XHTML page written beside
it, in GB2312 or UTF-8. One window with a Simplified Chinese interface
names the folder and the encoding and starts a run; it asks before it
replaces a page, shows its progress and can be stopped at any time.
.
This package holds the window; the package quillmere-cli holds the
console program.")

include(CPack)
