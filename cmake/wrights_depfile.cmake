include_guard(GLOBAL)

# Writes the texts after `path` to it, one after another as file(WRITE)
# does, whole or not at all: under a temporary name beside it, read back
# (file(WRITE) does not tell a full disk: it leaves a short file and
# succeeds), then renamed over it; otherwise the run stops.  A file that
# holds those bytes already is left as it was, with its time (an output
# linked into a run's directory that would not change stays the very
# file).  Each text is taken from its own argument, so a ";" in it stays.
function(wrights_write_whole path)
  set(content "")
  if(ARGC GREATER 1)
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE 1 ${last})
      string(APPEND content "${ARGV${i}}")
    endforeach()
  endif()
  if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  string(RANDOM LENGTH 10 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" name)
  get_filename_component(directory "${path}" DIRECTORY)
  set(temporary "${directory}/.wrights-write-${name}")
  file(WRITE "${temporary}" "${content}")
  file(READ "${temporary}" written)
  if(NOT written STREQUAL content)
    file(REMOVE "${temporary}")
    message(FATAL_ERROR "wrights: ${path} could not be written whole (is the disk full?)")
  endif()
  file(RENAME "${temporary}" "${path}")
endfunction()

# The depfile a build step writes: `target` depends on each of the paths
# that follow, whether or not they exist, so that one that goes missing
# runs the step again instead of stopping the build tool.  Spaces, "#"
# and "$" are escaped as make and ninja read them.
function(wrights_write_depfile depfile target)
  set(line "")
  foreach(path IN ITEMS "${target}" ${ARGN})
    string(REPLACE "\\" "/" path "${path}")
    string(REPLACE "$" "$$" path "${path}")
    string(REPLACE "#" "\\#" path "${path}")
    string(REPLACE " " "\\ " path "${path}")
    if(line STREQUAL "")
      set(line "${path}:")
    else()
      string(APPEND line " \\\n  ${path}")
    endif()
  endforeach()
  wrights_write_whole("${depfile}" "${line}\n")
endfunction()
