# Build step of sheetwright_add_tileset:
#   cmake -DSHEETWRIGHT=<program> [-DSHEETVIEW=<program>] -DIMAGES=<dir> [-DSHOWN_IMAGES=<dir as shown>]
#         -DDIRECTORY=<dir> [-DSTATE=<the build tree's directory for the depfile and the mark, by default <dir>>]
#         -DHEADER=<name> [-DNAMESPACE=<name>] -DSTRICT=ON|OFF
#         [-DARRAYS=classic|strings] [-DWATCH_OUTPUTS=ON] [-DFORMS=<bmp or png for each sheet, by commas>]
#         [-DMARK=<the mark as the build tool names it>] [-DVIEW_APART=ON | -DVIEW_ONLY=ON -DVIEW_MARK=<mark>]
#         -P sheetwright_run.cmake
# With VIEW_APART the picture of a set that converted is left to a step of
# its own, so that the game's compile need not wait for it: that step is
# this script with VIEW_ONLY, which draws it from the sheets the last
# conversion read and puts it in place with its report.
# Links the nine sheets (or copies those it cannot link) into a directory
# of this run's own inside <dir>,
# runs sheetwright there with --header <name>, a header that declares the
# eleven arrays, and with SHEETVIEW draws tileset.png; then moves all of
# them into <dir>, each whole, an unchanged one left as it was.  Sheets
# saved while they were converted are converted again.  The step fails,
# leaving <dir> as it was, when sheetwright says it did not write all
# eleven arrays (or one of them is not whole), and, when STRICT, on any
# message at all.  For each palette, every line of sheetview's that
# changes what is transparent and the first 10 other lost colours are
# shown, with the sheet's path as the log shows it, chosen by the kinds
# that sheetview's --report gives; every line is in tileset-lost.txt.  With NAMESPACE, <name> and a small
# source per array, which compiles the array under the name <namespace>_
# followed by its own, stand in <dir>/<namespace>.  A file of <dir> that
# this step did not write is never written over.
cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/sheetwright_files.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/wrights_depfile.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/wrights_work.cmake")

# sheetview's lines (`viewed`) as the report holds them (in `report`) and
# its data lines (`data`, from --report: "KIND PALETTE LINE") as the log
# shows them (in `log`); `report_path` is named in the log.  The log is
# chosen by the kinds, never by the words, and each line is taken apart
# as data, never as a list, so that no character of it (";", "[")
# changes what is shown.
function(_sheetwright_tell_view viewed data shown_images report_path report_variable log_variable)
  set(report "")
  _sheetwright_lines(viewed_lines "${viewed}")
  foreach(line IN LISTS viewed_lines)
    _sheetwright_line(line "${line}")
    if(line MATCHES "^[a-z0-9_]+\\.(bmp|png)[: ]")
      set(line "${shown_images}/${line}")
    endif()
    string(APPEND report "${line}\n")
  endforeach()
  foreach(palette master sprite)
    set(always_${palette} "")
    set(capped_${palette} "")
    set(lost_${palette} 0)
    set(shown_${palette} 0)
    set(capped_count_${palette} 0)
  endforeach()
  _sheetwright_lines(data_lines "${data}")
  foreach(line IN LISTS data_lines)
    _sheetwright_line(line "${line}")
    if(NOT line MATCHES "^([a-z-]+) (master|sprite) (.*)$")
      continue()
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(palette "${CMAKE_MATCH_2}")
    set(line "${shown_images}/${CMAKE_MATCH_3}")
    if(kind MATCHES "^(lost|lost-clear|clear-lost)$")
      math(EXPR lost_${palette} "${lost_${palette}} + 1")
    endif()
    if(kind MATCHES "^(lost-clear|clear-lost|near-green)$")   # what changes transparency: always shown
      string(APPEND always_${palette} "${line}\n")
    elseif(kind STREQUAL "lost" AND capped_count_${palette} LESS 10)
      string(APPEND capped_${palette} "${line}\n")
      math(EXPR capped_count_${palette} "${capped_count_${palette}} + 1")
    else()
      continue()
    endif()
    if(NOT kind STREQUAL "near-green")
      math(EXPR shown_${palette} "${shown_${palette}} + 1")
    endif()
  endforeach()
  set(log "")
  foreach(palette master sprite)
    string(APPEND log "${always_${palette}}${capped_${palette}}")
    math(EXPR more "${lost_${palette}} - ${shown_${palette}}")
    if(more GREATER 0)
      string(APPEND log "... and ${more} more lost colours: ${report_path}\n")
    endif()
  endforeach()
  set(${report_variable} "${report}" PARENT_SCOPE)
  set(${log_variable} "${log}" PARENT_SCOPE)
endfunction()

# The lines of `text` as a list, with every character that a list would
# read ("\\", ";", "[", "]") stood in for by \x01 and a letter, and \x01
# itself too; _sheetwright_line gives a line back as it was.
function(_sheetwright_lines variable text)
  string(ASCII 1 escape)
  string(REPLACE "${escape}" "${escape}a" listed "${text}")
  string(REPLACE "\\" "${escape}b" listed "${listed}")
  string(REPLACE ";" "${escape}c" listed "${listed}")
  string(REPLACE "[" "${escape}d" listed "${listed}")
  string(REPLACE "]" "${escape}e" listed "${listed}")
  string(REGEX REPLACE "\n$" "" listed "${listed}")
  string(REPLACE "\n" ";" listed "${listed}")
  set(${variable} "${listed}" PARENT_SCOPE)
endfunction()

function(_sheetwright_line variable line)
  string(ASCII 1 escape)
  string(REPLACE "${escape}e" "]" line "${line}")
  string(REPLACE "${escape}d" "[" line "${line}")
  string(REPLACE "${escape}c" ";" line "${line}")
  string(REPLACE "${escape}b" "\\" line "${line}")
  string(REPLACE "${escape}a" "${escape}" line "${line}")
  set(${variable} "${line}" PARENT_SCOPE)
endfunction()

# sheetview's lines (`viewed`) told in the log and written as the report
# in `work`; written when empty too: an output the step declares and
# leaves out would run it again in every build.
function(_sheetwright_report work viewed)
  set(data "")
  if(EXISTS "${work}/${VIEW_DATA}")
    file(READ "${work}/${VIEW_DATA}" data)
  endif()
  _sheetwright_tell_view("${viewed}" "${data}" "${SHOWN_IMAGES}" "${DIRECTORY}/tileset-lost.txt" report shown)
  wrights_write_whole("${work}/tileset-lost.txt" "${report}")
  if(shown)
    string(REGEX REPLACE "\n$" "" shown "${shown}")
    message(NOTICE "${shown}")
  endif()
endfunction()

# The sheets of `ARGN` that stand there, linked (or copied) into `work`
# by their names, for a program run there.
function(_sheetwright_take_sheets work)
  foreach(sheet IN LISTS ARGN)
    if(EXISTS "${sheet}")
      get_filename_component(name "${sheet}" NAME)
      wrights_take_input("${sheet}" "${work}/${name}")
    endif()
  endforeach()
endfunction()

# sheetview run in `work` on the sheets linked there: tileset.png and its
# data; what it told, in `variable`.  A picture it could not draw fails
# the step.
function(_sheetwright_view work variable)
  execute_process(
    COMMAND "${SHEETVIEW}" --report "${VIEW_DATA}" tileset.png
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE viewed
    ERROR_VARIABLE viewed)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "sheetview drew no ${DIRECTORY}/tileset.png:\n${viewed}")
  endif()
  set(${variable} "${viewed}" PARENT_SCOPE)
endfunction()

# The picture sheetview drew in `work` and its report put in place alone,
# listed first; with `viewed`, sheetview's lines, the report is made of
# them first (otherwise it stands in `work` already).
function(_sheetwright_put_view_in_place work viewed)
  if(viewed)
    _sheetwright_report("${work}" "${viewed}")
  endif()
  wrights_list_written("${DIRECTORY}" tileset.png tileset-lost.txt)
  wrights_put_in_place("${work}" "${DIRECTORY}" "" tileset.png tileset-lost.txt)
endfunction()

# A set that did not convert, drawn by sheetview in `work` as far as it
# loaded, and put in place with its report; where sheetview drew nothing,
# the report alone, and the last build's picture is removed.  The log's
# words, in `variable`.
function(_sheetwright_view_refused work variable)
  execute_process(COMMAND "${SHEETVIEW}" --report "${VIEW_DATA}" tileset.png WORKING_DIRECTORY "${work}"
                  OUTPUT_VARIABLE viewed ERROR_VARIABLE viewed)
  set(picture "")
  if(EXISTS "${work}/tileset.png")
    _sheetwright_put_view_in_place("${work}" "${viewed}")
    set(data "")
    if(EXISTS "${work}/${VIEW_DATA}")
      file(READ "${work}/${VIEW_DATA}" data)
    endif()
    if(data MATCHES "(^|\n)partly-clear ")
      set(picture "\nThe partly transparent pixels are marked in ${DIRECTORY}/tileset.png.")
    endif()
    string(APPEND picture "\n ${PICTURE_LINE} (this build's art; the conversion failed)")   # a line of its own, never wrapped
  else()
    _sheetwright_report("${work}" "${viewed}")
    wrights_list_written("${DIRECTORY}" tileset-lost.txt)
    wrights_put_in_place("${work}" "${DIRECTORY}" "" tileset-lost.txt)
    _sheetwright_no_picture(gone)
    string(APPEND picture "${gone}")
  endif()
  set(${variable} "${picture}" PARENT_SCOPE)
endfunction()

# Where sheetview drew nothing, the last build's picture, older than the
# art, is removed (where it is this user's own file), and the log says so:
# the words, in `variable`.
function(_sheetwright_no_picture variable)
  wrights_kinds(kind "${DIRECTORY}/tileset.png")
  if(kind STREQUAL "file")
    file(REMOVE "${DIRECTORY}/tileset.png")
  endif()
  set(${variable} "\nsheetview: no picture of the tile set from this build's art; the last build's ${DIRECTORY}/tileset.png is removed." PARENT_SCOPE)
endfunction()

file(REAL_PATH "${DIRECTORY}" real_directory)
file(REAL_PATH "${IMAGES}" real_images)
if(real_directory STREQUAL real_images)
  message(FATAL_ERROR "sheetwright_add_tileset: OUTPUT_DIRECTORY ${DIRECTORY} is the images directory; "
                      "the sheets would be overwritten. Choose another.")
endif()
if(NOT SHOWN_IMAGES)
  set(SHOWN_IMAGES "${IMAGES}")
endif()
set(PICTURE_LINE "sheetview: picture of the tile set: ${DIRECTORY}/tileset.png")
set(VIEW_DATA tileset-view.txt)   # sheetview's --report, in the work directory, which no output names
# What this run puts in place, in order, when it is whole: the arrays,
# the header (with NAMESPACE, the renaming sources too), then what
# sheetview drew.
set(prefix "")
set(headers "${HEADER}")
set(renamers "")
if(NAMESPACE)
  set(prefix "${NAMESPACE}_")
  set(headers "${NAMESPACE}/${HEADER}")
  set(renamers ${WRIGHTS_TILE_ARRAYS})
  list(TRANSFORM renamers PREPEND "${NAMESPACE}/")
endif()
set(outputs ${WRIGHTS_TILE_ARRAYS} ${headers} ${renamers})
set(placed ${outputs})   # what the conversion puts in place
set(pictures tileset-lost.txt tileset.png)
if(SHEETVIEW)
  list(APPEND outputs ${pictures})
  if(NOT VIEW_APART)
    list(APPEND placed ${pictures})
  endif()
endif()
# The step's depfile and mark stand in its own build tree's directory, so
# that two trees (or generators) that share <dir> never read each other's;
# in <dir> itself where none is given.
set(state_depfile "")
if(NOT STATE)
  set(STATE "${DIRECTORY}")
  set(state_depfile tileset.d)
endif()
wrights_check_written(sheetwright_add_tileset "${DIRECTORY}" tileset.d ${state_depfile} ${outputs})
file(MAKE_DIRECTORY "${DIRECTORY}" "${STATE}")
set_property(GLOBAL PROPERTY WRIGHTS_PROBE_DIRECTORY "${STATE}")   # where the looks at the inputs watch the clock
# Each sheet in the one form sheetwright will take, NAME.bmp or else
# NAME.png; one of neither form is told missing below.  Only that form is
# linked for sheetwright, so both forms are told here, in its words.
set(read "")
set(last_read "")   # the last run's depfile (checked this step's own above): the sheets it read
if(EXISTS "${STATE}/tileset.d")
  file(READ "${STATE}/tileset.d" last_read)
endif()
foreach(sheet IN LISTS WRIGHTS_TILE_SHEETS)
  if(EXISTS "${IMAGES}/${sheet}.bmp" AND EXISTS "${IMAGES}/${sheet}.png")
    message(WARNING "sheetwright_add_tileset: ${SHOWN_IMAGES}: ${sheet}.bmp and ${sheet}.png are both here; "
                    "${sheet}.bmp is read.")
  endif()
  set(form bmp)
  if(NOT EXISTS "${IMAGES}/${sheet}.bmp" AND EXISTS "${IMAGES}/${sheet}.png")
    set(form png)
  elseif(NOT EXISTS "${IMAGES}/${sheet}.bmp" AND last_read MATCHES "/${sheet}\\.png( \\\\)?\n")
    set(form png)   # in neither form: the one the last run read
  elseif(NOT EXISTS "${IMAGES}/${sheet}.bmp" AND NOT last_read AND FORMS)
    list(FIND WRIGHTS_TILE_SHEETS ${sheet} at)   # or the one configured
    string(REPLACE "," ";" configured "${FORMS}")
    list(GET configured ${at} form)
  endif()
  list(APPEND read "${IMAGES}/${sheet}.${form}")
endforeach()
# The sheets read, and their directory, which a sheet added, removed or
# put in another form changes: a missing one runs the step again, and
# sheetwright tells it.  With WATCH_OUTPUTS (a Makefile build, which
# otherwise never looks at a step's byproducts) the outputs too, so that
# one deleted is made again.
set(watched "")
if(WATCH_OUTPUTS)
  set(watched ${placed})
  list(TRANSFORM watched PREPEND "${DIRECTORY}/")
endif()
if(VIEW_ONLY)
  # The picture's own step: drawn from the sheets as they stand, after the
  # conversion; a deleted picture (WATCH_OUTPUTS) is drawn again.
  set(watched_pictures "")
  if(WATCH_OUTPUTS)
    set(watched_pictures ${pictures})
    list(TRANSFORM watched_pictures PREPEND "${DIRECTORY}/")
  endif()
  wrights_write_step_depfile("${STATE}" tileset-view.d "${VIEW_MARK}" "${STATE}/.wrights-done" ${watched_pictures})
  wrights_check_inputs(sheetwright_add_tileset ${read})
  wrights_work_directory("${DIRECTORY}" work)
  _sheetwright_take_sheets("${work}" ${read})
  _sheetwright_view("${work}" viewed)
  _sheetwright_report("${work}" "${viewed}")
  _sheetwright_put_view_in_place("${work}" "")
  file(REMOVE_RECURSE "${work}")
  file(TOUCH "${STATE}/.wrights-view-done")
  message(NOTICE "${PICTURE_LINE}")
  return()
endif()
wrights_write_step_depfile("${STATE}" tileset.d "${MARK}" "${IMAGES}" ${read} ${watched})
wrights_check_inputs(sheetwright_add_tileset ${read})
# A sheet in neither form is told as sheetwright tells a missing sheet, by
# the name the step read it by, with each file of the directory whose name
# differs from it only in case (easily taken for it); nothing is converted.
set(absent "")
foreach(path IN LISTS read)
  if(NOT EXISTS "${path}")
    get_filename_component(name "${path}" NAME)
    string(APPEND absent "Failed to load ${name}\n")
    file(GLOB present RELATIVE "${IMAGES}" "${IMAGES}/*")
    foreach(file IN LISTS present)
      string(TOLOWER "${file}" lower)
      if(lower STREQUAL name)
        string(APPEND absent "  ${file} differs only in case; sheet names are lower case.\n")
      endif()
    endforeach()
  endif()
endforeach()
if(absent)
  set(picture "")
  if(SHEETVIEW)
    wrights_work_directory("${DIRECTORY}" work)
    _sheetwright_take_sheets("${work}" ${read})
    _sheetwright_view_refused("${work}" picture)
    file(REMOVE_RECURSE "${work}")
  endif()
  message(FATAL_ERROR "sheetwright wrote no tile set from ${IMAGES}:\n${absent}${picture}")
endif()
foreach(name IN LISTS outputs)
  if(IS_DIRECTORY "${DIRECTORY}/${name}")
    message(FATAL_ERROR "sheetwright: Unable to open ${DIRECTORY}/${name} for writing: it is not a regular file.")
  endif()
endforeach()

set(arrays "")
if(ARRAYS)
  set(arrays --arrays "${ARRAYS}")
endif()
# sheetwright writes the header: the arrays' declarations and what the
# game needs to know of each sheet and palette.
set(header_options --header "${headers}")
if(NAMESPACE)
  list(APPEND header_options --namespace "${NAMESPACE}")
endif()
get_filename_component(header_directory "${headers}" DIRECTORY)
foreach(attempt 1 2 3)
  wrights_inputs_state(before ${read})
  wrights_work_directory("${DIRECTORY}" work)
  _sheetwright_take_sheets("${work}" ${read})
  wrights_link_outputs("${DIRECTORY}" "${work}" linked ${outputs})
  if(header_directory)
    file(MAKE_DIRECTORY "${work}/${header_directory}")
  endif()
  execute_process(
    COMMAND "${SHEETWRIGHT}" ${header_options} ${arrays}
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE messages
    ERROR_VARIABLE messages)

  # sheetwright's status tells whether it wrote all eleven arrays; that
  # each one ends as sheetwright ends every array is checked all the same.
  set(missing "")
  foreach(array IN LISTS WRIGHTS_TILE_ARRAYS)
    set(path "${work}/${array}")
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
  if(NOT EXISTS "${work}/${headers}")
    list(APPEND missing "${headers}")
  endif()
  if(missing OR NOT status EQUAL 0)
    # The picture is this build's, or there is none: sheetview draws what it
    # can (a sheet refused for partly transparent pixels, marked: the case
    # where it helps most), and the picture and its report are put in
    # place alone; where it can draw nothing, the last build's picture,
    # older than the art, is removed.
    set(picture "")
    if(SHEETVIEW)
      file(REMOVE "${work}/tileset.png" "${work}/tileset-lost.txt")   # the last build's, linked
      _sheetwright_view_refused("${work}" picture)
    endif()
    file(REMOVE_RECURSE "${work}")
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "sheetwright wrote no tile set from ${IMAGES} (exit status ${status}; missing or not whole: "
                        "${missing}):\n${messages}${picture}")
  endif()
  # sheetview draws tileset.png beside the arrays, unless a step of its
  # own does.
  set(viewed "")
  if(SHEETVIEW AND NOT VIEW_APART)
    _sheetwright_view("${work}" viewed)
  endif()
  wrights_inputs_state(after ${read})
  if(before STREQUAL after)
    break()
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()
wrights_stop_if_changed(sheetwright "${before}" "${after}" FILE_NAME)

# What sheetview told, for the artist: every line in tileset-lost.txt, in
# its order, a sheet's line opening with the sheet's path as the log
# shows it; and in the log, for each palette, first every line that
# changes what is transparent (key green drawn as a colour at entry 255, a
# colour drawn as key green there, an opaque near green), then its first
# 10 other lost colours and "... and N more lost colours: <report>", the
# lines shown and N making the palette's count of lost colours.  A
# colour that entry 255 holds is drawn right: in the report only.
if(SHEETVIEW AND NOT VIEW_APART)
  _sheetwright_report("${work}" "${viewed}")
endif()
if(messages AND STRICT)
  # The arrays stay the last build's; the picture and its report are this
  # build's, which the artist is looking at.
  set(picture "")
  if(SHEETVIEW)
    if(VIEW_APART)
      _sheetwright_view("${work}" viewed)
      _sheetwright_report("${work}" "${viewed}")
    endif()
    _sheetwright_put_view_in_place("${work}" "")
    set(picture "\n ${PICTURE_LINE} (this build's art; STRICT refused it)")   # a line of its own, never wrapped
  endif()
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR "sheetwright reported problems with ${IMAGES} (STRICT):\n${messages}${picture}")
endif()

# With NAMESPACE, a source for each array that compiles it under the
# set's own name: each array file opens with its declaration, "const T
# NAME[COUNT] = {".
foreach(array IN LISTS renamers)
  get_filename_component(array "${array}" NAME)
  file(STRINGS "${work}/${array}" head LIMIT_COUNT 1)
  if(NOT head MATCHES "^const (unsigned char|unsigned short) ([A-Za-z0-9_]+)\\[([0-9]+)\\] = {$")
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "sheetwright: ${DIRECTORY}/${array} does not begin with an array declaration")
  endif()
  wrights_write_whole("${work}/${NAMESPACE}/${array}"
    "/* ${array} of the tile set ${NAMESPACE}, its array named ${prefix}${CMAKE_MATCH_2}.\n"
    "   Generated by the build: do not edit. */\n"
    "#define ${CMAKE_MATCH_2} ${prefix}${CMAKE_MATCH_2}\n"
    "#include \"../${array}\"\n")
endforeach()

# The arrays, the header, then what sheetview drew: each whole, and one
# whose bytes are already there left as it was.
if(NAMESPACE)
  file(MAKE_DIRECTORY "${DIRECTORY}/${NAMESPACE}")
endif()
wrights_list_written("${DIRECTORY}" ${state_depfile} ${outputs})
wrights_put_in_place("${work}" "${DIRECTORY}" "${linked}" ${placed})
wrights_settle_written("${DIRECTORY}" ${state_depfile} ${outputs})
file(REMOVE_RECURSE "${work}")
if(messages)
  message(WARNING "sheetwright reported problems with ${IMAGES}:\n${messages}")
endif()
wrights_mark_done("${STATE}" sheetwright "${before}" ${read} FILE_NAME)
if(SHEETVIEW AND NOT VIEW_APART)
  message(NOTICE "${PICTURE_LINE}")
endif()
