# Libraries taken from the build machine's Debian packages. A cross build
# must not search the machine's own /usr/include, so the header-only JSON
# and command-line libraries are copied into the build tree and GoogleTest is
# built from source.

find_path(QUENLOW_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${QUENLOW_JSON_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/third_party/include)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/third_party/include)

# CLI11 (libcli11-dev), which reads the console's command table.
find_path(QUENLOW_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${QUENLOW_CLI11_INCLUDE}/CLI DESTINATION ${CMAKE_BINARY_DIR}/third_party/cli11/include)
add_library(cli11 INTERFACE)
target_include_directories(cli11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/third_party/cli11/include)

# The web page's tests drive the page in a browser: no GoogleTest there.
if(BUILD_TESTING AND NOT EMSCRIPTEN)
  set(QUENLOW_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUENLOW_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
  # Listing a program's tests can take longer than GoogleTest's 5 s under
  # Wine on a busy machine, and does in the emulated 32-bit PC. A case of a
  # table of values is named by its place alone: the value's text beside it
  # in CTest's name holds spaces, and the emulated PC's run tells which
  # tests ended by their names' first word.
  function(gtest_discover_tests)
    _gtest_discover_tests(${ARGV} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES)
  endfunction()
endif()

# The libraries a script of ours builds from Debian's source packages
# (scripts/windows-libraries.sh, scripts/web-libraries.sh): configure only
# finds their folder, into `variable`, and stops, saying what to run, when it
# is missing. `what` names them in that message.
function(quenlow_find_built_libraries variable what script)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/${script} --find ${ARGN}
                  OUTPUT_VARIABLE found RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE ".*\n" "" found "${found}")
  if(NOT status EQUAL 0)
    set(where "")
    if(found)
      cmake_path(GET found PARENT_PATH where)
      set(where " (it builds them into ${where})")
    endif()
    message(FATAL_ERROR "${what} are not built: "
                        "run scripts/install-deps.sh${where}, then configure again.")
  endif()
  # A change to the build steps names another folder: configure looks again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/${script})
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

if(EMSCRIPTEN)
  quenlow_find_built_libraries(web_libraries "The web page's libraries" web-libraries.sh)
  set(ZLIB_INCLUDE_DIR ${web_libraries}/include CACHE PATH "")
  set(ZLIB_LIBRARY ${web_libraries}/lib/libz.a CACHE FILEPATH "")
  add_library(libmd STATIC IMPORTED)
  set_target_properties(libmd PROPERTIES
    IMPORTED_LOCATION ${web_libraries}/lib/libmd.a
    INTERFACE_INCLUDE_DIRECTORIES ${web_libraries}/include)
endif()

# zlib: the Windows builds' and the web page's CRC-32, from its MinGW build
# or the web page's own (linked in statically, as everything else); on Linux
# only the tests' archives use it.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# The digests: librhash on Linux; Windows builds use the system's CNG, the
# web page libmd.
# CRC-32 on Linux: libdeflate's, which uses carry-less multiplication where
# the processor has it (inspect/dump/Crc32Libdeflate.cpp).
if(NOT WIN32 AND NOT EMSCRIPTEN)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(librhash REQUIRED IMPORTED_TARGET librhash)
  pkg_check_modules(libdeflate REQUIRED IMPORTED_TARGET libdeflate)
  add_library(libdeflate::libdeflate ALIAS PkgConfig::libdeflate)
endif()

# libarchive, for reading archives as folders of items, and pugixml, for
# reading DAT files: Debian's own packages on Linux. Debian has no MinGW
# build of either, so for Windows scripts/windows-libraries.sh builds them
# (libarchive with the liblzma and bzip2 it decodes 7z data with) as static
# libraries from Debian's source packages into a cache in the user's home,
# once, when scripts/install-deps.sh runs it; scripts/web-libraries.sh
# builds the web page's so too. Configure only finds them there: it changes
# nothing outside the build tree. Every platform names them
# LibArchive::LibArchive and pugixml::pugixml.
if(WIN32 OR EMSCRIPTEN)
  if(WIN32)
    quenlow_find_built_libraries(built_libraries "The Windows libraries for ${CMAKE_SYSTEM_PROCESSOR}"
                                 windows-libraries.sh ${CMAKE_SYSTEM_PROCESSOR})
  else()
    set(built_libraries ${web_libraries})
  endif()
  add_library(LibArchive::LibArchive STATIC IMPORTED)
  set_target_properties(LibArchive::LibArchive PROPERTIES
    IMPORTED_LOCATION ${built_libraries}/lib/libarchive.a
    INTERFACE_INCLUDE_DIRECTORIES ${built_libraries}/include
    # archive.h declares its functions as a DLL's without it.
    INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC
    INTERFACE_LINK_LIBRARIES "${built_libraries}/lib/liblzma.a;${built_libraries}/lib/libbz2.a;ZLIB::ZLIB")
  add_library(pugixml::pugixml STATIC IMPORTED)
  set_target_properties(pugixml::pugixml PROPERTIES
    IMPORTED_LOCATION ${built_libraries}/lib/libpugixml.a
    INTERFACE_INCLUDE_DIRECTORIES ${built_libraries}/include)
else()
  # The program loads libarchive itself when it first reads an archive
  # (inspect/collection/LibArchivePosix.cpp); only the tests, which write
  # archives, link it.
  pkg_check_modules(libarchive REQUIRED IMPORTED_TARGET libarchive)
  add_library(LibArchive::LibArchive ALIAS PkgConfig::libarchive)
  # pugixml's static library, as its authors mean it to be used: the shared
  # one would load libstdc++ and libm at every start of the program, which
  # otherwise links the C++ library statically.
  find_package(pugixml REQUIRED)
  set_target_properties(pugixml::pugixml PROPERTIES INTERFACE_LINK_LIBRARIES pugixml::static)
endif()
