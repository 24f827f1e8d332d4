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
  file(WRITE "${depfile}" "${line}\n")
endfunction()
