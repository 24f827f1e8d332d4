# What the two build steps share: a directory of its own for each run,
# whole outputs moved into place, and the inputs watched while they are
# converted.

# A new directory inside `directory` for one run, in `variable`: the
# copies of the inputs go there, the program runs there, so that two
# trees, runs or targets that share an output directory never see each
# other's copies.  The run holds a lock in it until it ends, however it
# ends; one that was killed left its directory unlocked, and the next run
# removes it.  The directory is locked before it takes the name that runs
# look for.
function(wrights_work_directory directory variable)
  file(GLOB earlier LIST_DIRECTORIES true "${directory}/.work-*")
  foreach(old IN LISTS earlier)
    file(LOCK "${old}" DIRECTORY GUARD FUNCTION TIMEOUT 0 RESULT_VARIABLE busy)
    if(busy EQUAL 0)
      file(LOCK "${old}" DIRECTORY RELEASE)
      file(REMOVE_RECURSE "${old}")
    endif()
  endforeach()
  string(RANDOM LENGTH 10 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" name)
  set(work "${directory}/.work-${name}")
  file(LOCK "${directory}/.new-work-${name}" DIRECTORY GUARD PROCESS)
  # A system that renames no directory with an open file in it (Windows)
  # works in it where it is.
  file(RENAME "${directory}/.new-work-${name}" "${work}" RESULT renamed)
  if(NOT renamed EQUAL 0)
    set(work "${directory}/.new-work-${name}")
  endif()
  set(${variable} "${work}" PARENT_SCOPE)
endfunction()

# What the files are now, in `variable`: each one's size, time and
# contents' hash, so that an edit saved within the same second, at the
# same size, counts too.
function(wrights_inputs_state variable)
  set(state "")
  foreach(path IN LISTS ARGN)
    if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
      file(SIZE "${path}" size)
      file(TIMESTAMP "${path}" time "%Y-%m-%dT%H:%M:%S" UTC)
      file(SHA1 "${path}" hash)
      string(APPEND state "${path} ${size} ${time} ${hash}\n")
    else()
      string(APPEND state "${path} missing\n")
    endif()
  endforeach()
  set(${variable} "${state}" PARENT_SCOPE)
endfunction()

# The first of the files whose state changed between `before` and `after`
# (both from wrights_inputs_state), in `variable`; empty when none did.
function(wrights_changed_input before after variable)
  set(changed "")
  if(NOT before STREQUAL after)
    string(REPLACE "\n" ";" before_lines "${before}")
    string(REPLACE "\n" ";" after_lines "${after}")
    foreach(line IN LISTS before_lines)
      if(NOT line IN_LIST after_lines)
        string(REGEX REPLACE " [^ ]+ [^ ]+ [^ ]+$| missing$" "" changed "${line}")
        break()
      endif()
    endforeach()
  endif()
  set(${variable} "${changed}" PARENT_SCOPE)
endfunction()

# Moves each named file from `work` into `directory`, in order, each in
# one step (a rename), so a build never sees half of one.  A file whose
# bytes are already there is left as it was, with its time, so that
# nothing that includes it is built again.
function(wrights_put_in_place work directory)
  foreach(name IN LISTS ARGN)
    set(made "${work}/${name}")
    set(target "${directory}/${name}")
    set(same 1)
    if(EXISTS "${target}" AND NOT IS_DIRECTORY "${target}")
      execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${made}" "${target}" RESULT_VARIABLE same
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT same EQUAL 0)
      file(RENAME "${made}" "${target}")
    endif()
  endforeach()
endfunction()

# A step writes over no file it did not write: the files it wrote in its
# output directory are listed there, in .wrights-outputs.  Stops the run
# (or the configuration), in `function`'s words, at the first of the
# named files that exists and is not on the list.  A directory that holds
# the step's depfile and no list was written by an earlier version of the
# step, whose files are all its own.
function(wrights_check_written function directory depfile)
  set(list "${directory}/.wrights-outputs")
  set(written "")
  foreach(name IN LISTS ARGN)
    if(NOT EXISTS "${directory}/${name}" OR name IN_LIST written)
      continue()
    endif()
    # Read once a name is there, and again for each that it lacks: the run
    # of another tree that shares the directory may have begun (its
    # depfile) or listed its files in the meantime.
    if(EXISTS "${list}")
      file(STRINGS "${list}" written)
    elseif(EXISTS "${directory}/${depfile}")
      return()
    endif()
    if(NOT name IN_LIST written)
      message(FATAL_ERROR "${function}: ${directory}/${name} exists and was not written by this step; "
                          "choose another OUTPUT_DIRECTORY.")
    endif()
  endforeach()
endfunction()

# Writes the list of a step's files in one step (a rename), so that a run
# of another tree that shares the directory never reads half of it.
function(_wrights_write_list directory)
  string(RANDOM LENGTH 10 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" name)
  list(JOIN ARGN "\n" text)
  file(WRITE "${directory}/.wrights-outputs-${name}" "${text}\n")
  file(RENAME "${directory}/.wrights-outputs-${name}" "${directory}/.wrights-outputs")
endfunction()

# Lists the named files as the step's own before they are put in place,
# beside those listed already, so that a run killed in between leaves
# none of its files unlisted.
function(wrights_list_written directory)
  set(list "${directory}/.wrights-outputs")
  set(written "")
  if(EXISTS "${list}")
    file(STRINGS "${list}" written)
  endif()
  list(APPEND written ${ARGN})
  list(REMOVE_DUPLICATES written)
  _wrights_write_list("${directory}" ${written})
endfunction()

# Once the named files are in place, they alone are the step's: a file it
# wrote before and no longer writes (a header renamed) is removed, so that
# nothing builds against it.  Then .wrights-done, the step's first output
# for the build tool, marks the run done with the time of `reference`, one
# of them: a Makefile build touches every other output older than the
# first, and so would build again what includes an unchanged one.
function(wrights_settle_written directory reference)
  set(list "${directory}/.wrights-outputs")
  if(EXISTS "${list}")
    file(STRINGS "${list}" written)
    foreach(name IN LISTS written)
      if(NOT name IN_LIST ARGN)
        file(REMOVE "${directory}/${name}")
      endif()
    endforeach()
  endif()
  _wrights_write_list("${directory}" ${ARGN})
  # A copy keeps its original's time.
  string(RANDOM LENGTH 10 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" name)
  set(stamp "${directory}/.wrights-stamp-${name}")
  file(COPY "${directory}/${reference}" DESTINATION "${stamp}")
  get_filename_component(name "${reference}" NAME)
  file(RENAME "${stamp}/${name}" "${directory}/.wrights-done")
  file(REMOVE_RECURSE "${stamp}")
endfunction()
