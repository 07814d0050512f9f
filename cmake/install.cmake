# Installing: `cmake --install build --prefix PREFIX` lays the game out as a Linux program, and
# `cpack` (run in the build folder) makes a .deb of the same layout. Programs find their data in
# PREFIX/share/wordsky (see src/install/data_folders.h).
include(GNUInstallDirs)


foreach(program wordsky wordsky-server wordsky-bot)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/wordsky/resources)
# The media are made by the content step of ./dev build, not by a build target.
install(CODE "
  if(NOT EXISTS \"${WORDSKY_GENERATED_DIR}/Words\")
    message(FATAL_ERROR \"wordsky: no generated media in ${WORDSKY_GENERATED_DIR}; run ./dev build first\")
  endif()")
install(DIRECTORY ${WORDSKY_GENERATED_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/wordsky/generated)

# The desktop entry and the user unit name the programs by their full path, which is known only
# when installing (`--prefix`, or /usr inside the .deb).
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(stage \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  # systemd looks for a user's own units in ~/.local/share, for the system's in PREFIX/lib.
  set(units lib/systemd/user)
  if(\"\${CMAKE_INSTALL_PREFIX}/\" MATCHES \"^\$ENV{HOME}/\" AND NOT \"\$ENV{HOME}\" STREQUAL \"\")
    set(units share/systemd/user)
  endif()
  message(STATUS \"Installing: \${stage}/${CMAKE_INSTALL_DATADIR}/applications/wordsky.desktop\")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/wordsky.desktop.in
                 \"\${stage}/${CMAKE_INSTALL_DATADIR}/applications/wordsky.desktop\" @ONLY)
  message(STATUS \"Installing: \${stage}/\${units}/wordsky-server.service\")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/wordsky-server.service.in
                 \"\${stage}/\${units}/wordsky-server.service\" @ONLY)")
install(FILES ${PROJECT_SOURCE_DIR}/resources/Icons/wordsky.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wordsky)
set(CPACK_PACKAGE_VENDOR "wordsky developers")
set(CPACK_PACKAGE_CONTACT "wordsky developers <wordsky@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A word game for learning languages, with its reference game server")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The build carries debug information; a player needs none of it.
set(CPACK_STRIP_FILES TRUE)
include(CPack)
