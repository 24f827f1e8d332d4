# Build step of lorewright_add_encyclopedia:
#   cmake -DLOREWRIGHT=<program> -DSOURCE=<encyclopedia> -DDIRECTORY=<dir> -DSTRICT=ON|OFF -P lorewright_run.cmake
# Runs lorewright on a copy of the source named encyclopedia.txt in <dir>.
# A non-zero exit status fails the step; so does a malformed title line
# when STRICT, which otherwise is shown as a warning.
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
if(report)
  if(STRICT)
    message(FATAL_ERROR "lorewright found malformed lines in ${SOURCE} (STRICT):\n${report}")
  endif()
  message(WARNING "lorewright found malformed lines in ${SOURCE}:\n${report}")
endif()
