# The two build steps a game uses:
#
#   lorewright_add_encyclopedia(<target> <source> [OUTPUT_DIRECTORY <dir>]
#                               [SCOPE PUBLIC|PRIVATE|INTERFACE] [OUTPUT_VARIABLE <var>] [STRICT])
#   sheetwright_add_tileset(<target> <images directory> [OUTPUT_DIRECTORY <dir>]
#                           [HEADER <name>] [SCOPE PUBLIC|PRIVATE|INTERFACE]
#                           [OUTPUT_VARIABLE <var>] [STRICT] [PREVIEW])
#
# Each adds a custom command that runs the program (wrights::lorewright,
# wrights::sheetwright, and for PREVIEW wrights::sheetview) through a small
# script of this directory, driven by a custom target of its own, and adds
# what it writes to <target>.  Call them in the directory that creates
# <target>: a generated source is known only there.  One asset converted
# for two targets of one directory is converted once, for both.

# The scripts that run the programs stand beside this file.
set_property(GLOBAL PROPERTY WRIGHTS_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}")

# Stops the configuration with the function's own words when its
# arguments are wrong: an unknown one, or a keyword without its value.
macro(_wrights_check_arguments function)
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${function}: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "${function}: ${arg_KEYWORDS_MISSING_VALUES} needs a value")
  endif()
endmacro()

# The target must exist, be the project's own, and have been created in
# the calling directory, where the generated sources can be added to it.
function(_wrights_check_target function target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${function}: ${target} is not a target; create it (add_executable or add_library) "
                        "before calling ${function}")
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  get_target_property(imported ${target} IMPORTED)
  if(aliased OR imported)
    message(FATAL_ERROR "${function}: ${target} is an alias or an imported target; name the project's own target")
  endif()
  get_target_property(created ${target} SOURCE_DIR)
  if(NOT created STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "${function}: ${target} was created in ${created}; call ${function} there, "
                        "where its generated sources can be added to it")
  endif()
endfunction()

# The include directory's scope: as asked, or PUBLIC for a library, so
# that what links it finds the generated headers, and PRIVATE for an
# executable.
function(_wrights_scope function target asked variable)
  get_target_property(type ${target} TYPE)
  if(asked AND NOT asked MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
    message(FATAL_ERROR "${function}: SCOPE ${asked} is none of PUBLIC, PRIVATE and INTERFACE")
  elseif(type STREQUAL "INTERFACE_LIBRARY" AND asked AND NOT asked STREQUAL "INTERFACE")
    message(FATAL_ERROR "${function}: ${target} is an interface library; its SCOPE can only be INTERFACE")
  elseif(asked)
    set(${variable} ${asked} PARENT_SCOPE)
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    set(${variable} INTERFACE PARENT_SCOPE)
  elseif(type STREQUAL "EXECUTABLE")
    set(${variable} PRIVATE PARENT_SCOPE)
  else()
    set(${variable} PUBLIC PARENT_SCOPE)
  endif()
endfunction()

# The default output directory, one per asset and calling directory:
# <kind>/<the asset's path from the calling source directory>, without
# the extension of a file; an asset outside that directory is named by
# its last component and a short hash of its whole path.
function(_wrights_default_directory kind asset is_file variable)
  file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${asset}")
  if(is_file)
    string(REGEX REPLACE "\\.[^./]*$" "" relative "${relative}")
  endif()
  if(relative STREQUAL "" OR relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}")
    get_filename_component(name "${relative}" NAME)
    string(MD5 hash "${asset}")
    string(SUBSTRING "${hash}" 0 8 hash)
    set(relative "${name}-${hash}")
  endif()
  set(${variable} "${CMAKE_CURRENT_BINARY_DIR}/${kind}/${relative}" PARENT_SCOPE)
endfunction()

# Claims `directory` for one conversion.  The same conversion asked again
# from the same calling directory (another target that needs it) gets the
# custom target made the first time in `reuse`; anything else in that
# directory stops the configuration, naming both calls.
function(_wrights_claim function directory conversion call reuse)
  string(MD5 key "${directory}")
  get_property(claimed GLOBAL PROPERTY WRIGHTS_CLAIM_${key})
  get_property(first_call GLOBAL PROPERTY WRIGHTS_CLAIM_CALL_${key})
  get_property(first_target GLOBAL PROPERTY WRIGHTS_CLAIM_TARGET_${key})
  set(${reuse} "" PARENT_SCOPE)
  if(NOT claimed)
    set_property(GLOBAL PROPERTY WRIGHTS_CLAIM_${key} "${conversion}")
    set_property(GLOBAL PROPERTY WRIGHTS_CLAIM_CALL_${key} "${call}")
  elseif(claimed STREQUAL conversion)
    set(${reuse} "${first_target}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "${function}: OUTPUT_DIRECTORY ${directory} of ${call} is already the output of "
                        "${first_call}; give each conversion an OUTPUT_DIRECTORY of its own")
  endif()
endfunction()

# The program to run for wrights::<name>, in `variable`, and what the step
# depends on for it, in `depends`.  A cross build that builds the package
# itself cannot run the programs it builds: it takes the build machine's,
# from an installed package (WRIGHTS_HOST_PREFIX) or the search path.
function(_wrights_program name variable depends)
  get_property(vendored GLOBAL PROPERTY WRIGHTS_VENDORED)
  if(CMAKE_CROSSCOMPILING AND vendored)
    string(TOUPPER "${name}" upper)
    find_program(WRIGHTS_HOST_${upper} ${name} HINTS "${WRIGHTS_HOST_PREFIX}/bin" NO_CMAKE_FIND_ROOT_PATH)
    if(NOT WRIGHTS_HOST_${upper})
      message(FATAL_ERROR "wrights: this cross build cannot run the ${name} it builds; install wrights for the "
                          "build machine and set WRIGHTS_HOST_PREFIX to its prefix (or put ${name} on the PATH)")
    endif()
    set(${variable} "${WRIGHTS_HOST_${upper}}" PARENT_SCOPE)
    set(${depends} "${WRIGHTS_HOST_${upper}}" PARENT_SCOPE)
  else()
    set(${variable} "$<TARGET_FILE:wrights::${name}>" PARENT_SCOPE)
    set(${depends} wrights::${name} "$<TARGET_FILE:wrights::${name}>" PARENT_SCOPE)
  endif()
endfunction()

# Where the outputs go.  A multi-config build that builds the programs
# itself runs each configuration's own program, so each configuration
# writes into a directory of its own, and a switch of configuration finds
# its outputs up to date.
function(_wrights_outputs directory variable)
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  get_property(vendored GLOBAL PROPERTY WRIGHTS_VENDORED)
  get_target_property(imported wrights::lorewright IMPORTED)
  if(multi AND NOT imported AND NOT (CMAKE_CROSSCOMPILING AND vendored))
    set(${variable} "${directory}/$<CONFIG>" PARENT_SCOPE)
  else()
    set(${variable} "${directory}" PARENT_SCOPE)
  endif()
endfunction()

# A path as the build log shows it: from the top source directory when
# it lies within, else whole.
function(_wrights_shown path variable)
  file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
  if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}")
    set(relative "${path}")
  endif()
  set(${variable} "${relative}" PARENT_SCOPE)
endfunction()

# The custom target that runs the conversion into `directory`, whose
# outputs follow: named in `variable`, and kept for a later call that
# asks for the same conversion.
function(_wrights_drive kind directory variable)
  string(MD5 key "${directory}")
  string(SUBSTRING "${key}" 0 12 hash)
  add_custom_target(wrights_${kind}_${hash} DEPENDS ${ARGN})
  set_property(GLOBAL PROPERTY WRIGHTS_CLAIM_TARGET_${key} wrights_${kind}_${hash})
  set(${variable} wrights_${kind}_${hash} PARENT_SCOPE)
endfunction()

# What a conversion adds to `target` (in the function that calls this):
# the sources that follow, the include directory `out` in `scope`, the
# dependency on the custom target `driver`, and the variables that name
# `out`: <target>_<what>_DIR and OUTPUT_VARIABLE.  A macro, so that the
# variables reach the function's caller.
macro(_wrights_attach what)
  add_dependencies(${target} ${driver})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_sources(${target} INTERFACE ${ARGN})
  else()
    target_sources(${target} PRIVATE ${ARGN})
  endif()
  target_include_directories(${target} ${scope} "${out}")
  set(${target}_${what}_DIR "${out}" PARENT_SCOPE)
  if(arg_OUTPUT_VARIABLE)
    set(${arg_OUTPUT_VARIABLE} "${out}" PARENT_SCOPE)
  endif()
endmacro()

function(lorewright_add_encyclopedia target source)
  set(function lorewright_add_encyclopedia)
  cmake_parse_arguments(PARSE_ARGV 2 arg "STRICT" "OUTPUT_DIRECTORY;SCOPE;OUTPUT_VARIABLE" "")
  _wrights_check_arguments(${function})
  _wrights_check_target(${function} ${target})
  _wrights_scope(${function} ${target} "${arg_SCOPE}" scope)
  get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT EXISTS "${source}" OR IS_DIRECTORY "${source}")
    message(FATAL_ERROR "${function}: the encyclopedia ${source} does not exist")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    _wrights_default_directory(lorewright "${source}" ON arg_OUTPUT_DIRECTORY)
  endif()
  get_filename_component(dir "${arg_OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(strict OFF)
  if(arg_STRICT)
    set(strict ON)
  endif()
  _wrights_claim(${function} "${dir}" "lorewright|${source}|${strict}|${CMAKE_CURRENT_SOURCE_DIR}"
                 "${function}(${target} ${source}) in ${CMAKE_CURRENT_LIST_FILE}" driver)
  _wrights_outputs("${dir}" out)
  if(NOT driver)
    _wrights_program(lorewright program program_depends)
    get_property(scripts GLOBAL PROPERTY WRIGHTS_SCRIPTS)
    _wrights_shown("${source}" shown_source)
    _wrights_shown("${dir}" shown_dir)
    # lorewright writes beside its input and its source always includes
    # "encyclopedia.h", so it runs on a copy named encyclopedia.txt.  The
    # depfile names the source, so that a source deleted after configuring
    # runs the step, which tells it in lorewright's own words.
    add_custom_command(
      OUTPUT "${out}/encyclopedia.h" "${out}/encyclopedia.cpp"
      COMMAND "${CMAKE_COMMAND}"
              "-DLOREWRIGHT=${program}" "-DSOURCE=${source}" "-DDIRECTORY=${out}" "-DSTRICT=${strict}"
              -P "${scripts}/lorewright_run.cmake"
      DEPENDS ${program_depends} "${scripts}/lorewright_run.cmake"
      DEPFILE "${out}/encyclopedia.d"
      COMMENT "lorewright: ${shown_source} -> ${target} (${shown_dir})"
      VERBATIM)
    _wrights_drive(encyclopedia "${dir}" driver "${out}/encyclopedia.h" "${out}/encyclopedia.cpp")
  endif()
  _wrights_attach(ENCYCLOPEDIA "${out}/encyclopedia.cpp")
endfunction()

function(sheetwright_add_tileset target images)
  set(function sheetwright_add_tileset)
  cmake_parse_arguments(PARSE_ARGV 2 arg "STRICT;PREVIEW" "OUTPUT_DIRECTORY;HEADER;SCOPE;OUTPUT_VARIABLE" "")
  _wrights_check_arguments(${function})
  _wrights_check_target(${function} ${target})
  _wrights_scope(${function} ${target} "${arg_SCOPE}" scope)
  if(arg_PREVIEW AND NOT TARGET wrights::sheetview)
    message(FATAL_ERROR
      "${function}: PREVIEW needs sheetview, which this build of wrights lacks: it was built "
      "without PNG support. Install libpng (on Debian: apt-get install libpng-dev) and build wrights again.")
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT "C" IN_LIST languages)
    message(FATAL_ERROR
      "${function}: the tile arrays are C sources, but this project has not enabled C. "
      "Declare it with C among its languages, for example project(game C CXX).")
  endif()
  get_filename_component(images "${images}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_property(scripts GLOBAL PROPERTY WRIGHTS_SCRIPTS)
  include("${scripts}/sheetwright_files.cmake")
  # Each sheet is there in some form, or made by the build itself (the
  # step then depends on the command that makes it).
  set(absent "")
  set(generated_sheets "")
  foreach(sheet IN LISTS WRIGHTS_TILE_SHEETS)
    set(found OFF)
    foreach(form bmp png)
      get_source_file_property(generated "${images}/${sheet}.${form}" GENERATED)
      if(generated)
        list(APPEND generated_sheets "${images}/${sheet}.${form}")
        set(found ON)
      elseif(EXISTS "${images}/${sheet}.${form}")
        set(found ON)
      endif()
    endforeach()
    if(NOT found)
      list(APPEND absent "${sheet}")
    endif()
  endforeach()
  if(NOT generated_sheets AND NOT IS_DIRECTORY "${images}")
    message(FATAL_ERROR "${function}: the images directory ${images} does not exist")
  endif()
  if(absent)
    list(JOIN absent ", " absent)
    message(FATAL_ERROR "${function}: ${images} holds no NAME.bmp or NAME.png for ${absent}")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    _wrights_default_directory(sheetwright "${images}" OFF arg_OUTPUT_DIRECTORY)
  endif()
  get_filename_component(dir "${arg_OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  # The step copies the sheets into its directory and writes the arrays
  # there: were it the images directory, it would write over the art.
  file(REAL_PATH "${dir}" real_dir)
  file(REAL_PATH "${images}" real_images)
  if(real_dir STREQUAL real_images)
    message(FATAL_ERROR "${function}: OUTPUT_DIRECTORY ${dir} is the images directory; "
                        "the sheets would be overwritten. Choose another.")
  endif()
  if(NOT arg_HEADER)
    set(arg_HEADER tileset.h)
  endif()
  set(strict OFF)
  if(arg_STRICT)
    set(strict ON)
  endif()
  _wrights_claim(${function} "${dir}"
                 "sheetwright|${images}|${arg_HEADER}|${strict}|${arg_PREVIEW}|${CMAKE_CURRENT_SOURCE_DIR}"
                 "${function}(${target} ${images}) in ${CMAKE_CURRENT_LIST_FILE}" driver)
  _wrights_outputs("${dir}" out)
  set(arrays ${WRIGHTS_TILE_ARRAYS})
  list(TRANSFORM arrays PREPEND "${out}/")
  if(NOT driver)
    _wrights_program(sheetwright program program_depends)
    set(preview "")
    set(sheetview "")
    set(sheetview_depends "")
    set(report "")
    if(arg_PREVIEW)
      set(preview "${out}/tileset.png")
      set(report BYPRODUCTS "${out}/tileset-lost.txt")
      _wrights_program(sheetview sheetview sheetview_depends)
    endif()
    _wrights_shown("${images}" shown_images)
    _wrights_shown("${dir}" shown_dir)
    # The depfile names the images directory (a sheet added, removed or
    # put in another form changes it) and every sheet read, so that a
    # sheet deleted after configuring runs the step, which tells it in
    # sheetwright's own words.
    add_custom_command(
      OUTPUT ${arrays} "${out}/${arg_HEADER}" ${preview}
      COMMAND "${CMAKE_COMMAND}"
              "-DSHEETWRIGHT=${program}" "-DSHEETVIEW=${sheetview}"
              "-DIMAGES=${images}" "-DDIRECTORY=${out}" "-DHEADER=${arg_HEADER}" "-DSTRICT=${strict}"
              -P "${scripts}/sheetwright_run.cmake"
      DEPENDS ${program_depends} ${sheetview_depends} "${scripts}/sheetwright_run.cmake" ${generated_sheets}
      ${report}
      DEPFILE "${out}/tileset.d"
      COMMENT "sheetwright: ${shown_images} -> ${target} (${shown_dir})"
      VERBATIM)
    _wrights_drive(tileset "${dir}" driver ${arrays} "${out}/${arg_HEADER}" ${preview})
  endif()
  _wrights_attach(TILESET ${arrays} "${out}/${arg_HEADER}")
endfunction()
