# What `cmake --install` puts under the prefix (freedesktop layout), and the CMake package of
# the engine and the toolkit:
#   bin/knockblock                               the game
#   share/knockblock/{scenes,levels,resources}   its assets; fonts/ the UI fonts
#   share/applications/knockblock.desktop        the desktop entry
#   share/icons/hicolor/<N>x<N>/apps/knockblock.png
#   share/doc/knockblock/                        README, LICENSE, CHANGELOG
#   include/knockblock/{engine,toolkit}/         the libraries' headers
#   lib/libkb_engine.a, lib/libkb_toolkit.a
#   lib/cmake/Knockblock/                        find_package(Knockblock): Knockblock::engine,
#                                                Knockblock::toolkit
# The game finds its assets relative to itself (app/run_setup.h), so the installed tree can be
# moved as a whole. The build tree has the same share/knockblock beside its program folders.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/share)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/assets ${PROJECT_BINARY_DIR}/share/knockblock SYMBOLIC)

set(KB_DATA_DEST ${CMAKE_INSTALL_DATADIR}/knockblock)

# ---- the game ----
if(TARGET knockblock)
  install(TARGETS knockblock RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${KB_DATA_DEST} COMPONENT game)
  # The UI fonts go with the game, with their licence, so it looks the same on every system.
  set(KB_FONT_DIR /usr/share/fonts/truetype/dejavu)
  install(FILES ${KB_FONT_DIR}/DejaVuSans.ttf ${KB_FONT_DIR}/DejaVuSans-Bold.ttf
    DESTINATION ${KB_DATA_DEST}/fonts COMPONENT game OPTIONAL)
  install(FILES /usr/share/doc/fonts-dejavu-core/copyright
    DESTINATION ${KB_DATA_DEST}/fonts RENAME LICENSE-DejaVu COMPONENT game OPTIONAL)
  install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/knockblock.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
  # The icons are the browser build's, drawn by the same script.
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    set(_icons ${PROJECT_BINARY_DIR}/icons)
    add_custom_command(OUTPUT ${_icons}/icon-192.png ${_icons}/icon-512.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_icons}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/app/web/make_icons.py ${_icons}
      DEPENDS ${PROJECT_SOURCE_DIR}/app/web/make_icons.py COMMENT "Desktop icons")
    add_custom_target(kb_desktop_icons ALL DEPENDS ${_icons}/icon-192.png ${_icons}/icon-512.png)
    foreach(_size 192 512)
      install(FILES ${_icons}/icon-${_size}.png RENAME knockblock.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps COMPONENT game)
    endforeach()
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
endif()

# ---- the engine and the toolkit as a CMake package ----
set_target_properties(kb_engine PROPERTIES EXPORT_NAME engine)
set_target_properties(kb_toolkit PROPERTIES EXPORT_NAME toolkit)
install(TARGETS kb_engine kb_toolkit EXPORT KnockblockTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
set(KB_HEADERS_DEST ${CMAKE_INSTALL_INCLUDEDIR}/knockblock)
# The engine's headless part: the window and browser front ends are the game's own.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/engine/ DESTINATION ${KB_HEADERS_DEST}/engine COMPONENT dev
  FILES_MATCHING PATTERN "*.h" PATTERN "platform/sdl" EXCLUDE PATTERN "platform/web" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/toolkit/ DESTINATION ${KB_HEADERS_DEST}/toolkit COMPONENT dev
  FILES_MATCHING PATTERN "*.h")
set(KB_PACKAGE_DEST ${CMAKE_INSTALL_LIBDIR}/cmake/Knockblock)
install(EXPORT KnockblockTargets NAMESPACE Knockblock:: DESTINATION ${KB_PACKAGE_DEST} COMPONENT dev)
# The engine's analytics sender posts through the HTTP library where the build found it; the
# package then asks for it too.
set(KB_CONFIG_DEPENDENCIES "")
if(KB_HTTPLIB_FOUND)
  set(KB_CONFIG_DEPENDENCIES "find_dependency(PkgConfig)\npkg_check_modules(KB_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)")
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KnockblockConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KnockblockConfig.cmake INSTALL_DESTINATION ${KB_PACKAGE_DEST})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KnockblockConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KnockblockConfig.cmake ${PROJECT_BINARY_DIR}/KnockblockConfigVersion.cmake
  DESTINATION ${KB_PACKAGE_DEST} COMPONENT dev)

# ---- a Debian package of all of it: cpack --config <build>/CPackConfig.cmake ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME knockblock)
set(CPACK_PACKAGE_VENDOR "The Knockblock developers")
set(CPACK_PACKAGE_CONTACT "Knockblock <dev@knockblock.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D block puzzle, with its engine and toolkit for C++")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nlohmann-json3-dev, libcpp-httplib-dev")
include(CPack)
