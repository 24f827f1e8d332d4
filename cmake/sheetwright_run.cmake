# Build step of sheetwright_add_tileset:
#   cmake -DSHEETWRIGHT=<program> [-DSHEETVIEW=<program>] -DIMAGES=<dir> -DDIRECTORY=<dir> -DHEADER=<name>
#         -DSTRICT=ON|OFF -P sheetwright_run.cmake
# Copies the nine sheets into <dir>, removes what an earlier run wrote,
# runs sheetwright there and writes <dir>/<name>, a header that declares
# the eleven arrays.  sheetwright's exit status is always 0, so the step
# fails when any array is missing or not whole afterwards, or could not
# be written, and, when STRICT, on any message at all.  With SHEETVIEW it then draws <dir>/tileset.png, and
# every colour lost to a palette is shown with the sheet's source path.
cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/sheetwright_files.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/wrights_depfile.cmake")

file(REAL_PATH "${DIRECTORY}" real_directory)
file(REAL_PATH "${IMAGES}" real_images)
if(real_directory STREQUAL real_images)
  message(FATAL_ERROR "sheetwright_add_tileset: OUTPUT_DIRECTORY ${DIRECTORY} is the images directory; "
                      "the sheets would be overwritten. Choose another.")
endif()
file(MAKE_DIRECTORY "${DIRECTORY}")
# Each sheet in the one form sheetwright will take, NAME.bmp or else
# NAME.png; one of neither form sheetwright reports missing.  The copies
# of the last run go first, and only they: the step removes nothing that
# it did not write.
set(copies_list "${DIRECTORY}/.sheetwright-copies")
if(EXISTS "${copies_list}")
  file(STRINGS "${copies_list}" earlier_copies)
  foreach(copy IN LISTS earlier_copies)
    file(REMOVE "${DIRECTORY}/${copy}")
  endforeach()
endif()
set(copies "")
set(read "")
foreach(sheet IN LISTS WRIGHTS_TILE_SHEETS)
  if(EXISTS "${IMAGES}/${sheet}.bmp" AND EXISTS "${IMAGES}/${sheet}.png")
    message(WARNING "sheetwright_add_tileset: ${IMAGES} holds ${sheet}.bmp and ${sheet}.png; ${sheet}.png is ignored")
  endif()
  set(form bmp)
  if(NOT EXISTS "${IMAGES}/${sheet}.bmp" AND EXISTS "${IMAGES}/${sheet}.png")
    set(form png)
  endif()
  list(APPEND read "${IMAGES}/${sheet}.${form}")
  if(EXISTS "${IMAGES}/${sheet}.${form}")
    configure_file("${IMAGES}/${sheet}.${form}" "${DIRECTORY}/${sheet}.${form}" COPYONLY)
    list(APPEND copies "${sheet}.${form}")
  endif()
endforeach()
list(JOIN copies "\n" copies)
file(WRITE "${copies_list}" "${copies}\n")
# The sheets read, and their directory, which a sheet added, removed or
# put in another form changes: a missing one runs the step again, and
# sheetwright tells it.
wrights_write_depfile("${DIRECTORY}/tileset.d" "${DIRECTORY}/master.pal.c" "${IMAGES}" ${read})
# A failed run must not leave arrays that look up to date.
foreach(array IN LISTS WRIGHTS_TILE_ARRAYS)
  file(REMOVE "${DIRECTORY}/${array}")
endforeach()
file(REMOVE "${DIRECTORY}/${HEADER}" "${DIRECTORY}/tileset.png" "${DIRECTORY}/tileset-lost.txt")

execute_process(
  COMMAND "${SHEETWRIGHT}"
  WORKING_DIRECTORY "${DIRECTORY}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE messages
  ERROR_VARIABLE messages)

# Every array must be there and whole: a file that could not be written
# (a full disk, no memory) fails the step whether STRICT or not, and so
# does one that does not end as sheetwright ends every array.
set(missing "")
foreach(array IN LISTS WRIGHTS_TILE_ARRAYS)
  set(path "${DIRECTORY}/${array}")
  set(whole OFF)
  if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
    file(SIZE "${path}" size)
    if(size GREATER 3)
      math(EXPR last "${size} - 3")
      file(READ "${path}" tail OFFSET ${last} HEX)
      if(tail STREQUAL "7d3b0a")   # "};\n"
        set(whole ON)
      endif()
    endif()
  endif()
  if(NOT whole)
    list(APPEND missing "${array}")
  endif()
endforeach()
if(missing OR NOT status EQUAL 0 OR messages MATCHES "Failure to write to|Not enough memory")
  foreach(array IN LISTS WRIGHTS_TILE_ARRAYS)
    if(NOT IS_DIRECTORY "${DIRECTORY}/${array}")
      file(REMOVE "${DIRECTORY}/${array}")
    endif()
  endforeach()
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "sheetwright wrote no tile set from ${IMAGES} (missing or not whole: ${missing}):\n${messages}")
endif()
# sheetview's lines on lost colours begin "NAME.bmp: colour" (or .png):
# shown at the start of a line, with the sheet's source path.
if(SHEETVIEW)
  execute_process(
    COMMAND "${SHEETVIEW}" tileset.png
    WORKING_DIRECTORY "${DIRECTORY}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE viewed
    ERROR_VARIABLE viewed)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "sheetview drew no ${DIRECTORY}/tileset.png:\n${viewed}")
  endif()
  # Every lost colour goes to tileset-lost.txt beside the picture; the log
  # shows the first 10 of each palette (a smooth gradient loses hundreds),
  # each palette's ending with its totals line.
  string(REGEX MATCHALL "[^\n]*(: colour | colours lost in truncation)[^\n]*" lines "${viewed}")
  set(report "")
  set(shown "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES " colours lost in truncation")
      if(count GREATER 10)
        math(EXPR more "${count} - 10")
        string(APPEND shown "... and ${more} more lost colours: ${DIRECTORY}/tileset-lost.txt\n")
      endif()
      set(count 0)
      continue()
    endif()
    string(APPEND report "${IMAGES}/${line}\n")
    math(EXPR count "${count} + 1")
    if(count LESS_EQUAL 10)
      string(APPEND shown "${IMAGES}/${line}\n")
    endif()
  endforeach()
  if(report)
    file(WRITE "${DIRECTORY}/tileset-lost.txt" "${report}")
    string(REGEX REPLACE "\n$" "" shown "${shown}")
    message(NOTICE "${shown}")
  endif()
endif()
if(messages)
  if(STRICT)
    message(FATAL_ERROR "sheetwright reported problems with ${IMAGES} (STRICT):\n${messages}")
  endif()
  message(WARNING "sheetwright reported problems with ${IMAGES}:\n${messages}")
endif()

# Each array file opens with its declaration, "const T NAME[COUNT] = {",
# so the header declares exactly what was written, counts included.
string(MAKE_C_IDENTIFIER "WRIGHTS_${HEADER}" guard)
string(TOUPPER "${guard}" guard)
set(declarations "")
foreach(array IN LISTS WRIGHTS_TILE_ARRAYS)
  file(STRINGS "${DIRECTORY}/${array}" head LIMIT_COUNT 1)
  if(NOT head MATCHES "^const (unsigned char|unsigned short) ([A-Za-z0-9_]+)\\[([0-9]+)\\] = {$")
    message(FATAL_ERROR "sheetwright: ${DIRECTORY}/${array} does not begin with an array declaration")
  endif()
  string(APPEND declarations "extern const ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}[${CMAKE_MATCH_3}];\n")
endforeach()
file(WRITE "${DIRECTORY}/${HEADER}"
  "// The tile sets and palettes that sheetwright wrote beside this header.\n"
  "// Generated by the build: do not edit.\n"
  "#ifndef ${guard}\n"
  "#define ${guard}\n"
  "\n"
  "#ifdef __cplusplus\n"
  "extern \"C\" {\n"
  "#endif\n"
  "\n"
  "${declarations}"
  "\n"
  "#ifdef __cplusplus\n"
  "}\n"
  "#endif\n"
  "\n"
  "#endif\n")
