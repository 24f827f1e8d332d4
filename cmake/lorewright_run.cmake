# Build step of lorewright_add_encyclopedia:
#   cmake -DLOREWRIGHT=<program> -DSOURCE=<encyclopedia> -DDIRECTORY=<dir> [-DNAMESPACE=<name>]
#         -DSTRICT=ON|OFF -P lorewright_run.cmake
# Runs lorewright on a copy of the source named encyclopedia.txt, in a
# directory of this run's own inside <dir>, with --source <encyclopedia>,
# so that it reports each problem as "<encyclopedia>:<line>: ...", the
# form that editors and CI jump to; then moves the two outputs into <dir>,
# each whole, an unchanged one left as it was.  A source saved while it
# was converted is converted again.  A non-zero exit status fails the
# step, and so does any report when STRICT, which otherwise is shown as a
# warning; a failed step leaves <dir> as it was.  A file of <dir> that
# this step did not write is never written over.
cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/wrights_depfile.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/wrights_work.cmake")
set(outputs encyclopedia.cpp encyclopedia.h)   # the source first, as lorewright puts its own in place
wrights_check_written(lorewright_add_encyclopedia "${DIRECTORY}" encyclopedia.d encyclopedia.d ${outputs})
file(MAKE_DIRECTORY "${DIRECTORY}")
# The source is a dependency that may go missing without stopping the
# build tool: then this step runs, and lorewright tells it.
wrights_write_depfile("${DIRECTORY}/encyclopedia.d" "${DIRECTORY}/.wrights-done" "${SOURCE}")
if(NOT EXISTS "${SOURCE}" OR IS_DIRECTORY "${SOURCE}")
  execute_process(COMMAND "${LOREWRIGHT}" "${SOURCE}" WORKING_DIRECTORY "${DIRECTORY}" RESULT_VARIABLE status
                  ERROR_VARIABLE report)
  message(FATAL_ERROR "lorewright failed on ${SOURCE} (exit status ${status}):\n${report}")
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

foreach(attempt 1 2 3)
  wrights_inputs_state(before "${SOURCE}")
  wrights_work_directory("${DIRECTORY}" work)
  configure_file("${SOURCE}" "${work}/encyclopedia.txt" COPYONLY)
  execute_process(
    COMMAND "${program_name}" encyclopedia.txt --source "${SOURCE}" ${namespace}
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
if(NOT before STREQUAL after)
  message(FATAL_ERROR "lorewright: ${SOURCE} changed while it was converted; build again.")
endif()
# The reported lines stand at the start of their lines in the log.
if(report)
  string(REGEX REPLACE "\n$" "" report "${report}")
  message(NOTICE "${report}")
  if(STRICT)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "lorewright found malformed lines in ${SOURCE} (STRICT)")
  endif()
endif()
wrights_list_written("${DIRECTORY}" encyclopedia.d ${outputs})
wrights_put_in_place("${work}" "${DIRECTORY}" ${outputs})
wrights_settle_written("${DIRECTORY}" encyclopedia.h encyclopedia.d ${outputs})
file(REMOVE_RECURSE "${work}")
if(report)
  message(WARNING "lorewright found malformed lines in ${SOURCE}")
endif()
