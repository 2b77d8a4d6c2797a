# Reads a TSV file with a header row for the table generators:
# tsv_rows(<file> <column>...) checks the header row and the number of
# fields of every row, then sets tsv_row_count, tsv_row_numbers (the list of
# the rows' numbers, empty for none) and, for row i counted from 1,
# tsv_<i>_line (its line in the file) and tsv_<i>_<column> (the field,
# stripped). A row's faults are reported with its line, as reject() does.

# Stops the build at line `line_number` of `TSV` with `why`.
function(reject why)
  message(FATAL_ERROR "${TSV}:${line_number}: ${why}")
endfunction()

macro(tsv_rows file)
  set(tsv_columns ${ARGN})
  file(READ "${file}" tsv_content)
  # CMake lists split on ';', which notes may contain.
  string(REPLACE ";" "<semicolon>" tsv_content "${tsv_content}")
  string(REPLACE "\r" "" tsv_content "${tsv_content}")
  string(REPLACE "\n" ";" tsv_lines "${tsv_content}")
  list(LENGTH tsv_columns tsv_column_count)
  set(tsv_row_count 0)
  set(tsv_row_numbers "")
  set(line_number 0)
  foreach(tsv_line IN LISTS tsv_lines)
    math(EXPR line_number "${line_number} + 1")
    if(tsv_line STREQUAL "")
      continue()
    endif()
    string(REPLACE "\t" ";" tsv_fields "${tsv_line}")
    list(LENGTH tsv_fields tsv_field_count)
    if(NOT tsv_field_count EQUAL tsv_column_count)
      reject("${tsv_field_count} fields, not ${tsv_column_count}")
    endif()
    if(line_number EQUAL 1)
      string(REPLACE ";" " " tsv_heading "${tsv_fields}")
      string(REPLACE ";" " " tsv_expected "${tsv_columns}")
      if(NOT tsv_heading STREQUAL tsv_expected)
        message(FATAL_ERROR "${file}: the header row is not: ${tsv_expected}")
      endif()
      continue()
    endif()
    math(EXPR tsv_row_count "${tsv_row_count} + 1")
    list(APPEND tsv_row_numbers ${tsv_row_count})
    set(tsv_${tsv_row_count}_line ${line_number})
    set(tsv_index 0)
    foreach(tsv_column IN LISTS tsv_columns)
      list(GET tsv_fields ${tsv_index} tsv_value)
      string(REPLACE "<semicolon>" ";" tsv_value "${tsv_value}")
      string(STRIP "${tsv_value}" tsv_value)
      set(tsv_${tsv_row_count}_${tsv_column} "${tsv_value}")
      math(EXPR tsv_index "${tsv_index} + 1")
    endforeach()
  endforeach()
endmacro()

# Sets line_number and a variable per column to row `i`'s.
macro(tsv_take i)
  set(line_number ${tsv_${i}_line})
  foreach(tsv_column IN LISTS tsv_columns)
    set(${tsv_column} "${tsv_${i}_${tsv_column}}")
  endforeach()
endmacro()

# Hatari's --machine names (hatari/hatari src/options.c @e77819f73a30
# l.2056-2098), by which the tables name an emulator's machines.
set(hatari_machine_types st megast ste megaste tt falcon)

# Stops the build unless `value`, words joined with '/', names only words
# of the list `known`, in its order, each once; `what` names a word.
function(tsv_check_words value known what)
  string(REPLACE "/" ";" words "${value}")
  set(last -1)
  foreach(word IN LISTS words)
    list(FIND ${known} "${word}" at)
    if(at EQUAL -1)
      list(JOIN ${known} ", " names)
      reject("${what} '${word}' is none of: ${names}")
    endif()
    if(NOT at GREATER last)
      reject("${what}s '${value}' are not in the order ${${known}}, or repeat one")
    endif()
    set(last ${at})
  endforeach()
endfunction()

# Writes `text` to OUTPUT under a line that says where it comes from, by
# `generator`. Rewritten only when it changes, so that an unchanged table
# compiles nothing.
function(tsv_write_output generator text)
  file(WRITE "${OUTPUT}.new" "// Generated from ${TSV} by cmake/${generator}; edit the TSV file.\n${text}")
  file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.new")
endfunction()

# `value` escaped for a C++ string literal, into `out`.
function(cxx_string value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
