# Build step of lorewright_add_encyclopedia:
#   cmake -DLOREWRIGHT=<program> -DSOURCE=<encyclopedia> [-DSHOWN_SOURCE=<path as shown>] -DDIRECTORY=<dir>
#         [-DSTATE=<the build tree's directory for the depfile and the mark, by default <dir>>]
#         [-DNAMESPACE=<name>] -DSTRICT=ON|OFF [-DINDEX=ON] [-DBIDI=any|unpaired] [-DPARTS=<n>] [-DWATCH_OUTPUTS=ON]
#         [-DMARK=<the mark as the build tool names it>]
#         -P lorewright_run.cmake
# Runs lorewright on a link to the source (a copy where it cannot be
# linked) named encyclopedia.txt, in a directory of this run's own inside
# <dir>, with --report (its reports as data, counted by kind) and
# --source <encyclopedia>,
# so that it reports each problem as "<encyclopedia>:<line>: ...", the
# form that editors and CI jump to, and --include-guard, so that any two
# files of a game (a unity build's) can include the header; with INDEX,
# --index too.  Then it moves the outputs into <dir>,
# each whole, an unchanged one left as it was.  A source saved while it
# was converted is converted again.  A non-zero exit status fails the
# step, and so does a report of what would not compile, or any report when
# STRICT, which otherwise is shown as a warning; a failed step leaves
# <dir> as it was.  A file of <dir> that
# this step did not write is never written over.
cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/wrights_depfile.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/wrights_work.cmake")
if(NOT SHOWN_SOURCE)
  set(SHOWN_SOURCE "${SOURCE}")
endif()
# The step's depfile and mark stand in its own build tree's directory, so
# that two trees (or generators) that share <dir> never read each other's;
# in <dir> itself where none is given.
set(state_depfile "")
if(NOT STATE)
  set(STATE "${DIRECTORY}")
  set(state_depfile encyclopedia.d)
endif()
set(outputs encyclopedia.cpp)   # the source and its parts first, as lorewright puts its own in place
set(parts "")
if(PARTS GREATER 1)
  foreach(part RANGE 2 ${PARTS})
    list(APPEND outputs encyclopedia_${part}.cpp)
  endforeach()
  set(parts --parts ${PARTS})
endif()
list(APPEND outputs encyclopedia.h)
set(index "")
if(INDEX)
  list(APPEND outputs encyclopedia_index.cpp encyclopedia_index.h)
  set(index --index)
endif()
wrights_check_written(lorewright_add_encyclopedia "${DIRECTORY}" encyclopedia.d ${state_depfile} ${outputs})
file(MAKE_DIRECTORY "${DIRECTORY}" "${STATE}")
set_property(GLOBAL PROPERTY WRIGHTS_PROBE_DIRECTORY "${STATE}")   # where the looks at the inputs watch the clock
# The source is a dependency that may go missing without stopping the
# build tool: then this step runs, and tells it.
# With WATCH_OUTPUTS (a Makefile build, which otherwise never looks at a
# step's byproducts) the outputs too, so that one deleted is made again.
set(watched "")
if(WATCH_OUTPUTS)
  set(watched ${outputs})
  list(TRANSFORM watched PREPEND "${DIRECTORY}/")
endif()
wrights_write_step_depfile("${STATE}" encyclopedia.d "${MARK}" "${SOURCE}" ${watched})
wrights_check_inputs(lorewright_add_encyclopedia "${SOURCE}")
# Told in the step's own words: no program runs where the source's
# tree points.
if(NOT EXISTS "${SOURCE}")
  message(FATAL_ERROR "lorewright failed on ${SOURCE}:\nUnable to open ${SOURCE} for reading.")
elseif(IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "lorewright failed on ${SOURCE}:\nUnable to open ${SOURCE} for reading: it is not a regular file.")
endif()
# Run by its bare name, with its directory first on the search path, so
# that the banner names it "lorewright": the generated sources are then the
# same bytes whatever the checkout's path.
get_filename_component(program_directory "${LOREWRIGHT}" DIRECTORY)
get_filename_component(program_name "${LOREWRIGHT}" NAME_WE)
if(CMAKE_HOST_WIN32)
  set(ENV{PATH} "${program_directory};$ENV{PATH}")
else()
  set(ENV{PATH} "${program_directory}:$ENV{PATH}")
endif()

set(namespace "")
if(NAMESPACE)
  set(namespace --namespace "${NAMESPACE}")
endif()
set(bidi "")
if(BIDI STREQUAL "any")
  set(bidi --bidi any)
endif()

set(report_file lorewright-reports.txt)   # in the work directory, which no output names
foreach(attempt 1 2 3)
  wrights_inputs_state(before "${SOURCE}")
  wrights_work_directory("${DIRECTORY}" work)
  wrights_take_input("${SOURCE}" "${work}/encyclopedia.txt")
  wrights_link_outputs("${DIRECTORY}" "${work}" linked ${outputs})
  execute_process(
    COMMAND "${program_name}" encyclopedia.txt --source "${SHOWN_SOURCE}" --report "${report_file}" --include-guard ${index}
            ${namespace} ${bidi} ${parts}
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE status
    ERROR_VARIABLE report)
  wrights_inputs_state(after "${SOURCE}")
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "lorewright failed on ${SOURCE} (exit status ${status}):\n${report}")
  endif()
  if(before STREQUAL after)
    break()
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()
wrights_stop_if_changed(lorewright "${before}" "${after}")
# The reports stand in the log as lorewright told them, every byte
# unchanged; then one line counts them by kind, as its report file
# (--report) gives each kind, a fixed word at the start of a line.  Those
# the compiler would refuse in the generated code fail the step, STRICT or
# not; the others fail it only when STRICT.  Each kind is
# "word|one|many|fatal".
set(kinds
    "invisible|line whose invisible characters leave text out|lines whose invisible characters leave text out|"
    "malformed|malformed title line|malformed title lines|"
    "not-identifier|name that is not a C identifier|names that are not C identifiers|fatal"
    "duplicate-key|duplicate key|duplicate keys|fatal"
    "name-taken|generated name made twice|generated names made twice|fatal"
    "reserved|key the compiler keeps for itself|keys the compiler keeps for itself|fatal"
    "nul|line with a NUL byte|lines with a NUL byte|"
    "cr|line with a CR that ends no line|lines with a CR that ends no line|"
    "not-utf8|line not UTF-8|lines not UTF-8|"
    "bom|line with a byte-order mark inside|lines with a byte-order mark inside|"
    "key-control|key with a control character|keys with a control character|"
    "bidi|bidirectional control that can hide text|bidirectional controls that can hide text|"
    "key-cut|key cut at a hyphen|keys cut at a hyphen|"
    "name-empty|display name left empty|display names left empty|"
    "indent|body line indented wrong|body lines indented wrong|"
    "long-paragraph|paragraph too long for some compilers|paragraphs too long for some compilers|")
set(found "")
set(refused OFF)
file(READ "${work}/${report_file}" reported)
if(NOT reported STREQUAL "")
  string(REGEX REPLACE "\n$" "" report "${report}")
  message(NOTICE "${report}")
  foreach(kind IN LISTS kinds)
    string(REPLACE "|" ";" kind "${kind}")
    list(GET kind 0 word)
    list(GET kind 1 one)
    list(GET kind 2 many)
    list(GET kind 3 fatal)
    # Each match is the word alone (and a line feed), whatever the lines hold.
    string(REGEX MATCHALL "(^|\n)${word} " hits "${reported}")
    list(LENGTH hits count)
    if(count EQUAL 1)
      list(APPEND found "1 ${one}")
    elseif(count GREATER 1)
      list(APPEND found "${count} ${many}")
    endif()
    if(count GREATER 0 AND fatal)
      set(refused ON)
    endif()
  endforeach()
  list(JOIN found ", " found)
  if(NOT found)
    set(found "reports")
  endif()
  set(summary "lorewright: ${SHOWN_SOURCE}: ${found}")
  if(refused)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "${summary}; the generated code would not compile")
  elseif(STRICT)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "${summary} (STRICT)")
  endif()
endif()
wrights_list_written("${DIRECTORY}" ${state_depfile} ${outputs})
wrights_put_in_place("${work}" "${DIRECTORY}" "${linked}" ${outputs})
wrights_settle_written("${DIRECTORY}" ${state_depfile} ${outputs})
file(REMOVE_RECURSE "${work}")
if(NOT reported STREQUAL "")
  message(WARNING "${summary}")
endif()
wrights_mark_done("${STATE}" lorewright "${before}" "${SOURCE}")
