cmake_minimum_required(VERSION 3.25)
# Turns the catalogue of known dumps (a TSV file with a header row) into the
# rows of a C++ table: cmake -DTSV=... -DOUTPUT=... -P GenerateKnownDumps.cmake
# Every row is checked, so that a mistyped size, hash or word stops the build
# instead of never matching or reading otherwise than the report.

# The dump report's words (inspect/dump/DumpTables.h): the countries of the
# header's country codes, and the machine words that kVersionMachines and
# kMachineBits join with '/'. KnownDumpsTest checks the built catalogue
# against those tables themselves.
set(report_countries
  US DE FR UK ES IT SE CH-FR CH-DE TR FI NO DK SA NL CZ HU PL RU RO GR all)
set(report_machines
  "ST" "Mega ST" "STE" "Mega STE" "Sparrow" "ST Book" "TT" "Falcon" "FireBee" "ColdFire board" "Amiga" "ARAnyM")

include(${CMAKE_CURRENT_LIST_DIR}/TsvRows.cmake)
tsv_rows("${TSV}" version country machine size part crc32 sha1 md5 bad_dump source note)
set(rows "")
foreach(i IN LISTS tsv_row_numbers)
  tsv_take(${i})

  # A leading zero would make the C++ literal octal.
  if(NOT size MATCHES "^[1-9][0-9]*$")
    reject("size '${size}' is not a number above 0 without leading zeros")
  endif()
  foreach(hash_length IN ITEMS "crc32 8" "sha1 40" "md5 32")
    separate_arguments(hash_length)
    list(GET hash_length 0 hash)
    list(GET hash_length 1 length)
    string(TOLOWER "${${hash}}" ${hash})
    if(NOT ${hash} STREQUAL "" AND NOT ${hash} MATCHES "^[0-9a-f]+$")
      reject("${hash} '${${hash}}' is not hexadecimal")
    endif()
    string(LENGTH "${${hash}}" got)
    if(NOT got EQUAL 0 AND NOT got EQUAL length)
      reject("${hash} has ${got} digits, not ${length}")
    endif()
  endforeach()
  if(crc32 STREQUAL "" AND sha1 STREQUAL "" AND md5 STREQUAL "")
    reject("no hash")
  endif()

  if(bad_dump STREQUAL "yes")
    set(bad_dump true)
  elseif(bad_dump STREQUAL "no")
    set(bad_dump false)
  else()
    reject("bad_dump '${bad_dump}' is neither yes nor no")
  endif()
  if(NOT country STREQUAL "" AND NOT country IN_LIST report_countries)
    list(JOIN report_countries ", " known)
    reject("country '${country}' is none of the report's: ${known}")
  endif()
  if(NOT machine STREQUAL "")
    string(REPLACE "/" ";" machine_words "${machine}")
    foreach(word IN LISTS machine_words)
      if(NOT word IN_LIST report_machines)
        list(JOIN report_machines ", " known)
        reject("machine word '${word}' in '${machine}' is none of the report's: ${known}")
      endif()
    endforeach()
  endif()

  set(row "")
  foreach(column IN ITEMS version country machine)
    cxx_string("${${column}}" value)
    string(APPEND row "${value}, ")
  endforeach()
  string(APPEND row "${size}u, ")
  foreach(column IN ITEMS part crc32 sha1 md5 source note)
    cxx_string("${${column}}" value)
    string(APPEND row "${value}, ")
  endforeach()
  string(APPEND rows "    {${row}${bad_dump}},\n")
endforeach()

tsv_write_output(GenerateKnownDumps.cmake "constexpr KnownDump kKnownDumps[] = {\n${rows}};\n")
