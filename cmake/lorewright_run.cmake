# Build step of lorewright_add_encyclopedia:
#   cmake -DLOREWRIGHT=<program> -DSOURCE=<encyclopedia> -DDIRECTORY=<dir> -DSTRICT=ON|OFF -P lorewright_run.cmake
# Runs lorewright on a copy of the source named encyclopedia.txt in <dir>.
# A non-zero exit status fails the step; so does a malformed title line
# when STRICT, which otherwise is shown as a warning.  Each malformed line
# is shown as "<source>:<line>: malformed title line: <the line>", the form
# that editors and CI jump to.
cmake_minimum_required(VERSION 3.21)   # the policies of the project, empty list elements kept
file(MAKE_DIRECTORY "${DIRECTORY}")
configure_file("${SOURCE}" "${DIRECTORY}/encyclopedia.txt" COPYONLY)
execute_process(
  COMMAND "${LOREWRIGHT}" encyclopedia.txt
  WORKING_DIRECTORY "${DIRECTORY}"
  RESULT_VARIABLE status
  ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lorewright failed on ${SOURCE} (exit status ${status}):\n${report}")
endif()
if(NOT report)
  return()
endif()

# Semicolons and brackets would split or join CMake's lists: they stand in
# as control characters while lines are compared.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
macro(protect variable)
  string(REPLACE ";" "${semicolon}" ${variable} "${${variable}}")
  string(REPLACE "[" "${open}" ${variable} "${${variable}}")
  string(REPLACE "]" "${close}" ${variable} "${${variable}}")
endmacro()
macro(unprotect variable)
  string(REPLACE "${semicolon}" ";" ${variable} "${${variable}}")
  string(REPLACE "${open}" "[" ${variable} "${${variable}}")
  string(REPLACE "${close}" "]" ${variable} "${${variable}}")
endmacro()

# Tabs to the next multiple of 8 columns, a byte a column, as lorewright
# reads its lines.
function(expand_tabs variable)
  set(line "${${variable}}")
  string(FIND "${line}" "\t" tab)
  while(tab GREATER_EQUAL 0)
    math(EXPR spaces "8 - ${tab} % 8")
    math(EXPR after "${tab} + 1")
    string(SUBSTRING "${line}" 0 ${tab} before)
    string(SUBSTRING "${line}" ${after} -1 rest)
    string(REPEAT " " ${spaces} padding)
    set(line "${before}${padding}${rest}")
    string(FIND "${line}" "\t" tab)
  endwhile()
  set(${variable} "${line}" PARENT_SCOPE)
endfunction()

# Each report is "Improper formatted line:", a line end and the line as
# lorewright read it, with no line end after it.  The lines are found in
# the source in order.
protect(report)
string(REPLACE "Improper formatted line:\n" ";" malformed "${report}")
list(REMOVE_AT malformed 0)
file(READ "${SOURCE}" text)
protect(text)
string(REPLACE "\n" ";" lines "${text}")
list(LENGTH malformed count)
set(next 0)
list(GET malformed 0 wanted)
set(number 0)
set(located "")
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(REGEX REPLACE "\r$" "" line "${line}")
  if(line MATCHES "\t")
    expand_tabs(line)
  endif()
  if(line STREQUAL wanted)
    unprotect(line)
    string(APPEND located "${SOURCE}:${number}: malformed title line: ${line}\n")
    math(EXPR next "${next} + 1")
    if(next EQUAL count)
      break()
    endif()
    list(GET malformed ${next} wanted)
  endif()
endforeach()
# A line not found (it cannot be, but the report must not lose it) is
# shown without a number.
while(next LESS count)
  list(GET malformed ${next} line)
  unprotect(line)
  string(APPEND located "${SOURCE}: malformed title line: ${line}\n")
  math(EXPR next "${next} + 1")
endwhile()
string(REGEX REPLACE "\n$" "" located "${located}")

# The located lines stand at the start of their lines in the log.
message(NOTICE "${located}")
if(STRICT)
  message(FATAL_ERROR "lorewright found malformed lines in ${SOURCE} (STRICT)")
endif()
message(WARNING "lorewright found malformed lines in ${SOURCE}")
