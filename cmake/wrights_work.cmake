# What the two build steps share: a directory of its own for each run,
# whole outputs moved into place, and the inputs watched while they are
# converted.  An output directory may be shared with other users (a
# sticky directory such as /tmp), and a source tree may come from a
# stranger: nothing found there is trusted that this user did not make.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/wrights_depfile.cmake")   # wrights_write_whole

# What stands at each path, in `variable`, a list in the paths' order:
# "file" for a regular file of this user's, "foreign" for one of another
# user's, "directory" for a directory of this user's that others cannot
# write to, "shared" for one that they can, "link" for a link (not
# followed), "other" for anything else (another user's directory, a
# FIFO, a device) and "missing".  With `FOLLOW`, links are followed.  The
# paths are handed to the shell as arguments, never as its text.
function(wrights_kinds variable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FOLLOW" "" "")
  set(kinds "")
  if(NOT arg_UNPARSED_ARGUMENTS)
    set(${variable} "" PARENT_SCOPE)
    return()
  endif()
  if(CMAKE_HOST_WIN32)
    # No owners to tell, and no FIFOs or devices that a build names.
    foreach(path IN LISTS arg_UNPARSED_ARGUMENTS)
      if(IS_SYMLINK "${path}" AND NOT arg_FOLLOW)
        list(APPEND kinds link)
      elseif(IS_DIRECTORY "${path}")
        list(APPEND kinds directory)
      elseif(EXISTS "${path}")
        list(APPEND kinds file)
      else()
        list(APPEND kinds missing)
      endif()
    endforeach()
  else()
    set(follow 0)
    if(arg_FOLLOW)
      set(follow 1)
    endif()
    execute_process(
      COMMAND sh -c [[
follow=$1; shift
for p do
  if [ "$follow" = 0 ] && [ -h "$p" ]; then echo link
  elif [ -f "$p" ] && [ -O "$p" ]; then echo file
  elif [ -f "$p" ]; then echo foreign
  elif [ -d "$p" ] && [ -O "$p" ]; then
    case $(ls -ld -- "$p") in ????????w*) echo shared ;; *) echo directory ;; esac
  elif [ -e "$p" ] || [ -h "$p" ]; then echo other
  else echo missing
  fi
done]] sh ${follow} ${arg_UNPARSED_ARGUMENTS}
      OUTPUT_VARIABLE kinds
      RESULT_VARIABLE status)
    string(REGEX REPLACE "\n$" "" kinds "${kinds}")
    string(REPLACE "\n" ";" kinds "${kinds}")
    list(LENGTH kinds got)
    list(LENGTH arg_UNPARSED_ARGUMENTS asked)
    if(NOT status EQUAL 0 OR NOT got EQUAL asked)
      message(FATAL_ERROR "wrights: the shell could not tell what stands at ${arg_UNPARSED_ARGUMENTS}")
    endif()
  endif()
  set(${variable} "${kinds}" PARENT_SCOPE)
endfunction()

# Stops the run, in `function`'s words, at the first input that is there
# and is not a regular file (after links): a FIFO or a device would be
# read for ever, or wait for a writer.
function(wrights_check_inputs function)
  wrights_kinds(kinds FOLLOW ${ARGN})
  foreach(path kind IN ZIP_LISTS ARGN kinds)
    if(NOT kind MATCHES "^(file|foreign|missing)$")
      message(FATAL_ERROR "${function}: Unable to open ${path} for reading: it is not a regular file.")
    endif()
  endforeach()
endfunction()

# A new directory inside `directory` for one run, in `variable`: the
# inputs are linked (or copied) there, the program runs there, so that two
# trees, runs or targets that share an output directory never see each
# other's work.  The run holds a lock in it until it ends, however it
# ends; one that was killed left its directory unlocked, and the next run
# removes it.  The directory is locked before it takes the name that runs
# look for.
#
# Only what a run of this user's left is collected: a directory of its own
# (not a link) whose lock is a regular file of its own; anything else of
# that name is left alone, and never stops the build.  The new name is
# one that nothing stands at, and the directory is checked to be this
# run's own once it is made.
function(wrights_work_directory directory variable)
  file(GLOB earlier LIST_DIRECTORIES true "${directory}/.work-*" "${directory}/.new-work-*")
  set(locks "${earlier}")
  list(TRANSFORM locks APPEND "/cmake.lock")
  wrights_kinds(kinds ${earlier} ${locks})
  list(LENGTH earlier count)
  set(index 0)
  foreach(old IN LISTS earlier)
    math(EXPR lock_index "${index} + ${count}")
    list(GET kinds ${index} kind)
    list(GET kinds ${lock_index} lock_kind)
    math(EXPR index "${index} + 1")
    if(NOT kind STREQUAL "directory" OR NOT lock_kind STREQUAL "file")
      continue()
    endif()
    file(LOCK "${old}" DIRECTORY GUARD FUNCTION TIMEOUT 0 RESULT_VARIABLE busy)
    if(busy EQUAL 0)
      file(LOCK "${old}" DIRECTORY RELEASE)
      file(REMOVE_RECURSE "${old}")
    endif()
  endforeach()
  foreach(attempt RANGE 10)
    string(RANDOM LENGTH 10 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" name)
    set(new "${directory}/.new-work-${name}")
    set(work "${directory}/.work-${name}")
    if(NOT EXISTS "${new}" AND NOT IS_SYMLINK "${new}" AND NOT EXISTS "${work}" AND NOT IS_SYMLINK "${work}")
      break()
    endif()
  endforeach()
  file(LOCK "${new}" DIRECTORY GUARD PROCESS)
  wrights_kinds(kinds "${new}" "${new}/cmake.lock")
  if(NOT kinds STREQUAL "directory;file")
    message(FATAL_ERROR "wrights: ${new}, the directory this run made for its work, was replaced by another user's; "
                        "choose an OUTPUT_DIRECTORY that only you can write to.")
  endif()
  # A system that renames no directory with an open file in it (Windows)
  # works in it where it is.  What came to stand at the name since it was
  # looked at is replaced only where it is a link or an empty directory of
  # this user's; its target is never touched.
  file(RENAME "${new}" "${work}" RESULT renamed)
  if(NOT renamed EQUAL 0)
    set(work "${new}")
  endif()
  set(${variable} "${work}" PARENT_SCOPE)
endfunction()

# The SHA1 of the file at `path`, of `size` bytes when it was looked at,
# in `variable`; "unread" where it could not be read in the time a file
# of that size takes.  Read by a process of its own: what stands at the
# path by now may be a FIFO that never gives a byte, or a device that
# never ends.
function(_wrights_hash path size variable)
  math(EXPR seconds "10 + ${size} / 50000000")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sha1sum "${path}" TIMEOUT ${seconds}
                  RESULT_VARIABLE status OUTPUT_VARIABLE hashed ERROR_QUIET)
  if(status EQUAL 0 AND hashed MATCHES "^([0-9a-f]+) ")
    set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${variable} unread PARENT_SCOPE)
  endif()
endfunction()

# What the files are now, in `variable`: each one's size and time, to the
# microsecond.  A write after this look, in the same tick of the file
# system's clock as the file's last write, would leave its time as it
# was: for a file written in the moments before the run's first look, the
# look waits for the clock to pass its time (watched in the run's own
# directory, WRIGHTS_PROBE_DIRECTORY), so that any later write gives it a
# later time.  Where there is no such directory, where the file system
# keeps whole seconds, or where the file was written again during the
# wait, the file's contents' hash is taken too.  A file written longer ago
# needs neither (no build hashes the large sheets it leaves alone).
function(wrights_inputs_state variable)
  get_property(first_look GLOBAL PROPERTY WRIGHTS_FIRST_LOOK)
  if(NOT first_look)
    string(TIMESTAMP first_look "%s%f" UTC)
    set_property(GLOBAL PROPERTY WRIGHTS_FIRST_LOOK "${first_look}")
  endif()
  get_property(probe_directory GLOBAL PROPERTY WRIGHTS_PROBE_DIRECTORY)
  set(waited "")
  if(probe_directory)
    foreach(path IN LISTS ARGN)
      if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
        file(TIMESTAMP "${path}" time "%s%f" UTC)
        if(time MATCHES "^[0-9]+$" AND NOT time MATCHES "000000$")
          math(EXPR age "${first_look} - ${time}")
          if(age LESS 100000 AND (NOT waited OR time GREATER waited))
            set(waited "${time}")
          endif()
        endif()
      endif()
    endforeach()
    if(waited)
      _wrights_wait_past_time("${probe_directory}/.wrights-stamp-look" "${waited}")
    endif()
  endif()
  set(state "")
  foreach(path IN LISTS ARGN)
    if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
      file(SIZE "${path}" size)
      file(TIMESTAMP "${path}" time "%s%f" UTC)
      set(hash "-")
      set(tick 100000)
      if(time MATCHES "000000$")
        set(tick 3000000)
      endif()
      set(age 0)
      if(time MATCHES "^[0-9]+$")
        math(EXPR age "${first_look} - ${time}")
      endif()
      if(age LESS tick AND (tick GREATER 100000 OR NOT waited OR time GREATER waited))
        _wrights_hash("${path}" ${size} hash)
      endif()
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

# Writes the step's depfile `name` in `directory`: its mark (`mark` as the
# build tool names it, or <directory>/.wrights-done where it is empty)
# depends on each path that follows.  Listed as the step's own before it
# is written, so that a first build that fails leaves no file the next
# build takes for another's.
function(wrights_write_step_depfile directory name mark)
  if(NOT mark)
    set(mark "${directory}/.wrights-done")
  endif()
  wrights_list_written("${directory}" "${name}")
  wrights_write_depfile("${directory}/${name}" "${mark}" ${ARGN})
endfunction()

# Stops the run where an input's state changed between `before` and
# `after` (both from wrights_inputs_state), in `program`'s words: "NAME
# changed while it was converted; build again.", NAME the input's path,
# or with FILE_NAME its file name alone.
function(wrights_stop_if_changed program before after)
  cmake_parse_arguments(PARSE_ARGV 3 arg "FILE_NAME" "" "")
  wrights_changed_input("${before}" "${after}" changed)
  if(changed AND arg_FILE_NAME)
    get_filename_component(changed "${changed}" NAME)
  endif()
  if(changed)
    message(FATAL_ERROR "${program}: ${changed} changed while it was converted; build again.")
  endif()
endfunction()

# Moves each named file from `work` into `directory`, in order, each in
# one step (a rename), so a build never sees half of one.  A file whose
# bytes are already there is left as it was, with its time, so that
# nothing that includes it is built again: one of `linked`
# (wrights_link_outputs) that the program left as it was is the very file
# there, and moving it changes nothing; any other is compared first.
function(wrights_put_in_place work directory linked)
  foreach(name IN LISTS ARGN)
    set(made "${work}/${name}")
    set(target "${directory}/${name}")
    set(same 1)
    if(NOT name IN_LIST linked AND EXISTS "${target}" AND NOT IS_DIRECTORY "${target}")
      execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${made}" "${target}" RESULT_VARIABLE same
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT same EQUAL 0)
      file(RENAME "${made}" "${target}")
    endif()
  endforeach()
endfunction()

# Links into `work` the named files of `directory` that stand there as
# this user's regular files (the step's own, from an earlier run), under
# the same names: the programs leave a file whose bytes they would write
# as it is, so an unchanged output stays the very file in `directory`,
# which no one then reads again to compare.  What was linked is judged,
# not what stood there before: a link or another's file that came to
# stand at the name is taken out of `work` again.  The names linked, in
# `variable`; a file system without links links none.
function(wrights_link_outputs directory work variable)
  set(tried "")
  foreach(name IN LISTS ARGN)
    if(EXISTS "${directory}/${name}" OR IS_SYMLINK "${directory}/${name}")
      get_filename_component(parent "${work}/${name}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${directory}/${name}" "${work}/${name}" RESULT result)
      if(result EQUAL 0)
        list(APPEND tried "${name}")
      endif()
    endif()
  endforeach()
  set(paths ${tried})
  list(TRANSFORM paths PREPEND "${work}/")
  wrights_kinds(kinds ${paths})
  set(linked "")
  foreach(name kind IN ZIP_LISTS tried kinds)
    if(kind STREQUAL "file")
      list(APPEND linked "${name}")
    else()
      file(REMOVE "${work}/${name}")
    endif()
  endforeach()
  set(${variable} "${linked}" PARENT_SCOPE)
endfunction()

# The input `path`, for the program to read in `work` as `destination`: a
# hard link to the file itself (after any symbolic links), or where the
# file systems differ or the file is not this user's to link, a symbolic
# link to it.  Never a copy: what stands there by then could be a FIFO
# or a device, which a copy would read for ever.  The program opens what
# the link leads to once and judges what it opened.  (Windows, which
# makes no symbolic link without a privilege, copies.)
function(wrights_take_input path destination)
  file(REAL_PATH "${path}" real)
  if(CMAKE_HOST_WIN32)
    file(CREATE_LINK "${real}" "${destination}" COPY_ON_ERROR)
    return()
  endif()
  file(CREATE_LINK "${real}" "${destination}" RESULT linked)
  if(NOT linked EQUAL 0)
    file(CREATE_LINK "${real}" "${destination}" SYMBOLIC)
  endif()
endfunction()

# The names of the list `list`, in `variable`, once it is known to be the
# step's own: a regular file of this user's (not a link), holding only
# names of files inside its directory (a name with "\\", a "." or ".."
# part, a leading "/" or a control character is none of the step's).
# Otherwise the run stops, in `function`'s words.
function(wrights_read_list function list variable)
  # Once this run has found the list its own, or written it, it is not
  # asked again: only its names can change, in another tree's run.
  string(MD5 key "${list}")
  get_property(own GLOBAL PROPERTY WRIGHTS_OWN_LIST_${key})
  set(kind file)
  if(NOT own OR NOT EXISTS "${list}")
    wrights_kinds(kind "${list}")
  endif()
  if(kind STREQUAL "file")
    set_property(GLOBAL PROPERTY WRIGHTS_OWN_LIST_${key} ON)
  endif()
  if(kind STREQUAL "missing")
    set(${variable} "" PARENT_SCOPE)
    return()
  elseif(NOT kind STREQUAL "file")
    message(FATAL_ERROR "${function}: ${list} is not this step's list of its files (it is a link, another "
                        "user's, or not a regular file); remove it, or choose another OUTPUT_DIRECTORY.")
  endif()
  file(STRINGS "${list}" names)
  string(ASCII 1 first_control)
  string(ASCII 31 last_control)
  foreach(name IN LISTS names)
    string(FIND "${name}" "\\" backslash)
    if(backslash GREATER -1 OR name MATCHES "[${first_control}-${last_control}]" OR name MATCHES "(^|/)\\.\\.?(/|$)"
       OR name MATCHES "^/|//|/$" OR name STREQUAL "")
      message(FATAL_ERROR "${function}: ${list} names ${name}, which is no file of this step's; remove the list, "
                          "or choose another OUTPUT_DIRECTORY.")
    endif()
  endforeach()
  set(${variable} "${names}" PARENT_SCOPE)
endfunction()

# True in `variable` where `depfile`, of `kind` (wrights_kinds), is a
# regular file of this user's; false where there is none.  One that is a
# link, another user's or not a regular file stops the run, in
# `function`'s words.
function(_wrights_depfile_of_kind function depfile kind variable)
  if(NOT kind MATCHES "^(file|missing)$")
    message(FATAL_ERROR "${function}: ${depfile} is not this step's (it is a link, another user's, or not a "
                        "regular file); remove it, or choose another OUTPUT_DIRECTORY.")
  endif()
  if(kind STREQUAL "file")
    set(${variable} ON PARENT_SCOPE)
  else()
    set(${variable} OFF PARENT_SCOPE)
  endif()
endfunction()

# A step writes over no file it did not write: the files it wrote in its
# output directory are listed there, in .wrights-outputs.  Stops the run
# (or the configuration), in `function`'s words, at the first of the
# named files that exists and is not on the list.  A directory that holds
# the step's depfile and no list was written by an earlier version of the
# step, whose files are all its own, where that depfile is a regular file
# of this user's; a depfile that is a link or another user's stops it.
function(wrights_check_written function directory depfile)
  set(list "${directory}/.wrights-outputs")
  # The directory, or the nearest that stands where it will be made, must
  # be this user's, and closed to others: there, another could move a
  # file of their own over an output, or swap a link in.
  set(standing "${directory}")
  while(NOT IS_DIRECTORY "${standing}" AND NOT EXISTS "${standing}" AND NOT IS_SYMLINK "${standing}")
    get_filename_component(parent "${standing}" DIRECTORY)
    if(parent STREQUAL standing OR parent STREQUAL "")
      break()
    endif()
    set(standing "${parent}")
  endwhile()
  file(REAL_PATH "${standing}" standing_real)   # links on the way, the user's own among them, are followed
  # One look at all three: the list's kind is wrights_read_list's to tell.
  wrights_kinds(kinds "${standing_real}" "${directory}/${depfile}" "${list}")
  list(GET kinds 0 directory_kind)
  list(GET kinds 1 depfile_kind)
  list(GET kinds 2 list_kind)
  if(NOT directory_kind STREQUAL "directory")
    message(FATAL_ERROR "${function}: OUTPUT_DIRECTORY ${standing} belongs to another user (or others can write to "
                        "it); choose a directory of your own.")
  endif()
  _wrights_depfile_of_kind(${function} "${directory}/${depfile}" ${depfile_kind} earlier)
  if(list_kind STREQUAL "file")
    string(MD5 key "${list}")
    set_property(GLOBAL PROPERTY WRIGHTS_OWN_LIST_${key} ON)
  endif()
  set(written "")
  foreach(name IN LISTS ARGN)
    if((NOT EXISTS "${directory}/${name}" AND NOT IS_SYMLINK "${directory}/${name}") OR name IN_LIST written)
      continue()
    endif()
    # Read once a name is there, and again for each that it lacks: the run
    # of another tree that shares the directory may have begun (its
    # depfile) or listed its files in the meantime.
    if(EXISTS "${list}" OR IS_SYMLINK "${list}")
      wrights_read_list(${function} "${list}" written)
    elseif(earlier)
      return()
    endif()
    # A file of this user's that is what the step writes, left where the
    # directory lost its list (removed while a step ran), is the step's.
    set(generated OFF)
    if(NOT name IN_LIST written)
      _wrights_looks_generated("${directory}/${name}" generated)
    endif()
    if(NOT name IN_LIST written AND NOT generated)
      message(FATAL_ERROR "${function}: ${directory}/${name} exists and was not written by this step; "
                          "choose another OUTPUT_DIRECTORY.")
    endif()
  endforeach()
endfunction()

# True in `variable` where `path` is a regular file of this user's that
# reads as one of the steps writes it: the generated sources' banners, a
# tile array's declaration, a PNG, a depfile of a mark, a report of lost
# colours.  Anything else, a file written by hand above all, is not.
function(_wrights_looks_generated path variable)
  set(${variable} OFF PARENT_SCOPE)
  wrights_kinds(kind "${path}")
  if(NOT kind STREQUAL "file")
    return()
  endif()
  file(READ "${path}" signature LIMIT 8 HEX)
  if(signature STREQUAL "89504e470d0a1a0a")
    set(${variable} ON PARENT_SCOPE)
    return()
  endif()
  file(READ "${path}" head LIMIT 400)
  if(head MATCHES "^//\n// [^\n]*\n// Automagically Generated by "
     OR head MATCHES "^const unsigned (char|short) [A-Za-z0-9_]+\\[[0-9]+\\] = {\n"
     OR head MATCHES "^/\\* [^\n]*\n   Generated by the build: do not edit\\. \\*/\n"
     OR head MATCHES "^[^\n]*\\.wrights-done:"
     OR (path MATCHES "/tileset-lost\\.txt$" AND (head STREQUAL "" OR head MATCHES ": colour |: transparent pixels | key green in 15 bits ")))
    set(${variable} ON PARENT_SCOPE)
  endif()
endfunction()

# Writes the list of a step's files in one step (a rename), so that a run
# of another tree that shares the directory never reads half of it.
function(_wrights_write_list directory)
  list(JOIN ARGN "\n" text)
  wrights_write_whole("${directory}/.wrights-outputs" "${text}\n")
  string(MD5 key "${directory}/.wrights-outputs")
  set_property(GLOBAL PROPERTY WRIGHTS_OWN_LIST_${key} ON)
endfunction()

# What a run that was killed, or met a full disk, left of its own small
# files: a mark not yet put in place (.wrights-stamp-*), and lists and
# files written under a temporary name.  Only this user's, and only those
# a minute old, so that a run of another tree that shares the directory
# keeps its own.
function(_wrights_collect_stale directory)
  file(GLOB left LIST_DIRECTORIES true "${directory}/.wrights-stamp-*" "${directory}/.wrights-write-*"
       "${directory}/.wrights-outputs-*")
  if(NOT left)
    return()
  endif()
  wrights_kinds(kinds ${left})
  string(TIMESTAMP now "%s" UTC)
  foreach(path kind IN ZIP_LISTS left kinds)
    file(TIMESTAMP "${path}" made "%s" UTC)
    if(NOT made MATCHES "^[0-9]+$")
      continue()
    endif()
    math(EXPR age "${now} - ${made}")
    if(kind MATCHES "^(file|directory)$" AND age GREATER 60)
      file(REMOVE_RECURSE "${path}")
    endif()
  endforeach()
endfunction()

# Lists the named files as the step's own before they are put in place,
# beside those listed already, so that a run killed in between leaves
# none of its files unlisted.
function(wrights_list_written directory)
  wrights_read_list(wrights "${directory}/.wrights-outputs" written)
  list(APPEND written ${ARGN})
  list(REMOVE_DUPLICATES written)
  _wrights_write_list("${directory}" ${written})
endfunction()

# Once the named files are in place, they alone are the step's: a file it
# wrote before and no longer writes (a header renamed) is removed, so that
# nothing builds against it.
#
# Only a regular file of this user's, not a link, is removed.
function(wrights_settle_written directory)
  wrights_read_list(wrights "${directory}/.wrights-outputs" written)
  set(dropped "")
  foreach(name IN LISTS written)
    if(NOT name IN_LIST ARGN)
      list(APPEND dropped "${directory}/${name}")
    endif()
  endforeach()
  wrights_kinds(kinds ${dropped})
  foreach(path kind IN ZIP_LISTS dropped kinds)
    if(kind STREQUAL "file")
      file(REMOVE "${path}")
    endif()
  endforeach()
  _wrights_write_list("${directory}" ${ARGN})
  _wrights_collect_stale("${directory}")
endfunction()

# Returns once a file written now takes a time later than `time` (as
# file(TIMESTAMP) gives it, "%s%f"): a file system's clock moves in ticks
# (a few milliseconds, or a second), and every file written in one tick
# takes the same time.  The probe is `probe` with "-tick" after it, a
# name of the run's own, removed after.
function(_wrights_wait_past_time probe time)
  set(probe "${probe}-tick")
  # Looked at without a pause for the few milliseconds of a kernel's tick,
  # then every 10 ms, for the second or two of a file system's.
  foreach(try RANGE 1000)
    file(TOUCH "${probe}")
    file(TIMESTAMP "${probe}" now "%s%f" UTC)
    if(now GREATER time)
      break()
    endif()
    if(try GREATER 600)
      execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.01)
    endif()
  endforeach()
  file(REMOVE "${probe}")
endfunction()

# The very last act of a step that converted its inputs (the paths after
# `before`) in the state `before`: .wrights-done, the step's one output
# for the build tool, takes this moment's time, later than every file the
# step put in place and than every input it read, so that a build with
# nothing changed runs no step.  Then the inputs are looked at once more:
# one saved since `before` leaves the mark as it was and fails the step,
# in `program`'s words (FILE_NAME: wrights_stop_if_changed's), so that
# the build tool runs it again.  That look waits for the file system's
# clock to pass the mark's time, so that a save after it is newer than the
# mark, not of the same time (Make and Ninja take a file of the same time
# as their output for one that is older).
function(wrights_mark_done directory program before)
  cmake_parse_arguments(PARSE_ARGV 3 arg "FILE_NAME" "" "")
  _wrights_collect_stale("${directory}")   # marks that killed runs left
  string(RANDOM LENGTH 10 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" name)
  set(stamp "${directory}/.wrights-stamp-${name}")
  file(TOUCH "${stamp}")
  file(TIMESTAMP "${stamp}" marked "%s%f" UTC)
  _wrights_wait_past_time("${stamp}" "${marked}")
  wrights_inputs_state(last ${arg_UNPARSED_ARGUMENTS})
  if(NOT before STREQUAL last)
    file(REMOVE "${stamp}")
  endif()
  set(file_name "")
  if(arg_FILE_NAME)
    set(file_name FILE_NAME)
  endif()
  wrights_stop_if_changed(${program} "${before}" "${last}" ${file_name})
  file(RENAME "${stamp}" "${directory}/.wrights-done")
endfunction()
