# Libraries taken from the build machine's Debian packages. A cross build
# must not search the machine's own /usr/include, so the header-only JSON
# library is copied into the build tree and GoogleTest is built from source.

find_path(QUENLOW_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${QUENLOW_JSON_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/third_party/include)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/third_party/include)

if(BUILD_TESTING)
  set(QUENLOW_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUENLOW_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
  # Listing a program's tests can take longer than GoogleTest's 5 s under
  # Wine on a busy machine, and does in the emulated 32-bit PC.
  function(gtest_discover_tests)
    _gtest_discover_tests(${ARGV} DISCOVERY_TIMEOUT 120)
  endfunction()
endif()

# CRC-32 from zlib: Debian's own on Linux, its MinGW build (linked in
# statically, as everything else) for Windows.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# The digests: librhash on Linux; Windows builds use the system's CNG.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(librhash REQUIRED IMPORTED_TARGET librhash)
endif()

# pugixml, for reading DAT files: Debian's own on Linux. Windows builds take
# the target of the same name, pugixml::pugixml, built from Debian's source.
if(NOT WIN32)
  find_package(pugixml REQUIRED)
endif()
