# Releases through CPack: on Windows a zip of the two programs with the readme
# and the licence; on Linux a Debian package of the console program with its
# manual page and the licence. scripts/package.sh makes both.
set(CPACK_PACKAGE_NAME quenlow)
set(CPACK_PACKAGE_VENDOR "the Quenlow developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "details and dump reports of Atari TOS ROM images")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# CPack works in the build folder; the packages go to one folder for all.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/build/packages)

if(WIN32)
  # The programs exactly as built and tested: no stripping on the way.
  install(TARGETS Quenlow quenlow-cli RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  string(REGEX REPLACE "^i.86$" "i686" windows_machine "${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quenlow-${PROJECT_VERSION}-windows-${windows_machine})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  install(TARGETS quenlow-cli RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/quenlow-cli RENAME copyright)
  if(TARGET quenlow-cli-manual)
    install(FILES ${PROJECT_BINARY_DIR}/cli/quenlow-cli.1.gz DESTINATION share/man/man1)
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quenlow-cli)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the Quenlow developers <quenlow@users.noreply.github.com>")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "details and dump reports of Atari TOS ROM images\n"
      "quenlow-cli shows the details of Atari TOS and EmuTOS ROM images and what\n"
      "each is as a dump: the known dump it matches, Atari's ROM checksums, what\n"
      "is wrong with a bad one. It splits images for EPROMs, joins chip dumps,\n"
      "repairs byte-swapped or over-dumped files and stores the checksums again.")
  # The libraries it needs, found from the program itself; and libcrypto,
  # which librhash loads while the program runs (so the program itself does
  # not show it) for a SHA-1 over twice as fast over many images.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libssl3)
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
