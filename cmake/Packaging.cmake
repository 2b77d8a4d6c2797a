# Releases through CPack: on Windows a zip of the two programs with the readme,
# its guides, the licence and the page; on Linux a Debian package of the console program with its
# manual page, the licence, a changelog and the page. scripts/package.sh makes both,
# after building the page with the web preset.
set(CPACK_PACKAGE_NAME quenlow)
set(CPACK_PACKAGE_VENDOR "the Quenlow developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inspect, split, join, repair and set Atari TOS ROM images")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# CPack works in the build folder; the packages go to one folder for all.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/build/packages)
# The page the web preset builds, the same bytes in every package; CPack
# stops if it has not been built.
set(QUENLOW_PAGE ${PROJECT_SOURCE_DIR}/build/web/quenlow.html CACHE FILEPATH "the page the packages carry")

if(WIN32)
  # The programs exactly as built and tested: no stripping on the way.
  install(TARGETS Quenlow quenlow-cli RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  # The guides and pictures the readme links to, so that its links open
  # from the unpacked zip too.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs)
  install(FILES ${QUENLOW_PAGE} DESTINATION .)
  string(REGEX REPLACE "^i.86$" "i686" windows_machine "${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quenlow-${PROJECT_VERSION}-windows-${windows_machine})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  install(TARGETS quenlow-cli RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/quenlow-cli RENAME copyright)
  install(FILES ${PROJECT_BINARY_DIR}/cli/quenlow-cli.1.gz DESTINATION share/man/man1)
  # The page is a program in a browser, the same on every machine: Debian
  # keeps such files in /usr/share/PACKAGE, not under /usr/share/doc, which
  # may be left out of an installation (policy 12.3) and holds nothing a
  # package needs in order to work.
  install(FILES ${QUENLOW_PAGE} DESTINATION share/quenlow-cli)
  # Lintian takes any HTML file for documentation; this one is the program.
  file(WRITE ${PROJECT_BINARY_DIR}/debian/lintian-overrides
    "# The page is the commands compiled for a browser, not documentation.\n"
    "quenlow-cli: package-contains-documentation-outside-usr-share-doc [usr/share/quenlow-cli/quenlow.html]\n")
  install(FILES ${PROJECT_BINARY_DIR}/debian/lintian-overrides DESTINATION share/lintian/overrides RENAME quenlow-cli)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quenlow-cli)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the Quenlow developers <quenlow@users.noreply.github.com>")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The extended description, one string of lines of at most 80 characters:
  # CPack puts CPACK_PACKAGE_DESCRIPTION_SUMMARY above it as the first line.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "quenlow-cli shows what is inside Atari TOS ROM images, the operating system\n"
    "ROMs of the Atari ST, STE, TT and Falcon, and EmuTOS builds: the version,\n"
    "machine, country and date from the header, Atari's ROM checksums, the known\n"
    "dump a file matches and what is wrong with a bad dump, as text, JSON or CSV,\n"
    "for single files or whole folders. Its commands split an image into the\n"
    "files of a board's EPROMs, join the files read from the chips again, repair\n"
    "byte-swapped and over-dumped files and store the ROM checksums again in a\n"
    "patched image. The same commands run in a browser in one page,\n"
    "/usr/share/quenlow-cli/quenlow.html, which reads the files chosen in it\n"
    "and sends nothing anywhere.")
  # A package of Debian's own kind (a version without a Debian revision)
  # carries a changelog in Debian's format; what changed is in the project's
  # history. Its date is SOURCE_DATE_EPOCH's where set, for a reproducible
  # package.
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(CONFIGURE OUTPUT debian/changelog @ONLY CONTENT [[
quenlow-cli (@PROJECT_VERSION@) unstable; urgency=medium

  * Quenlow @PROJECT_VERSION@: what changed is in the project's history.

 -- @CPACK_DEBIAN_PACKAGE_MAINTAINER@  @changelog_date@
]])
  execute_process(COMMAND gzip -9nkf debian/changelog WORKING_DIRECTORY ${PROJECT_BINARY_DIR} COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION share/doc/quenlow-cli)
  # The libraries it needs, found from the program itself, and libarchive,
  # which the program loads when it first reads an archive (so the program
  # itself does not show it); and libcrypto, which librhash loads while the
  # program runs for a SHA-1 over twice as fast over many images.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libarchive13)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libssl3)
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
