# table_from_tsv(<variable> <name> <generator> <comment>): the build step that
# turns data/<name>.tsv into generated/<Table>.inc in the current build
# folder with cmake/<generator>.cmake; sets <variable> to the .inc file, to
# be listed among a library's sources.
function(table_from_tsv variable name generator comment)
  set(tsv ${PROJECT_SOURCE_DIR}/data/${name}.tsv)
  string(REGEX REPLACE "^Generate" "" table "${generator}")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${table}Table.inc)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DTSV=${tsv} -DOUTPUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/${generator}.cmake
    DEPENDS ${tsv} ${PROJECT_SOURCE_DIR}/cmake/${generator}.cmake ${PROJECT_SOURCE_DIR}/cmake/TsvRows.cmake
    COMMENT "${comment}")
  set(${variable} ${output} PARENT_SCOPE)
endfunction()
