# What lorewright_add_encyclopedia and sheetwright_add_tileset share while
# the game is configured: their arguments, targets and scopes checked, the
# output directories claimed and checked for their owner, the programs
# found, the inputs' paths checked, and the custom targets that drive the
# steps.  Included by wrights.cmake.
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

# A NAMESPACE names a C++ namespace, a prefix of C names and a directory:
# it must be a C identifier.
function(_wrights_check_namespace function name)
  set(keywords
      alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t
      class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
      decltype default delete do double dynamic_cast else enum explicit export extern false float for friend
      goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
      protected public register reinterpret_cast requires return short signed sizeof static static_assert
      static_cast struct switch template this thread_local throw true try typedef typeid typename union
      unsigned using virtual void volatile wchar_t while xor xor_eq)
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${function}: NAMESPACE ${name} is not a C identifier")
  elseif(name IN_LIST keywords)
    message(FATAL_ERROR "${function}: NAMESPACE ${name} is a C++ keyword")
  endif()
endfunction()

# `directory` and every directory added below it so far, in `variable`.
function(_wrights_directories directory variable)
  set(all "${directory}")
  get_property(below DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS below)
    _wrights_directories("${sub}" more)
    list(APPEND all ${more})
  endforeach()
  set(${variable} "${all}" PARENT_SCOPE)
endfunction()

# How an input stands, in `variable`: GENERATED when a step of the build
# makes it (a custom command of this directory or of one of `directories`,
# those configured so far), EXISTS when it is a file that no step makes,
# and empty when it is neither.
function(_wrights_input_state path directories variable)
  get_source_file_property(generated "${path}" GENERATED)
  if(NOT generated)
    foreach(directory IN LISTS directories)
      get_source_file_property(generated "${path}" DIRECTORY "${directory}" GENERATED)
      if(generated)
        break()
      endif()
    endforeach()
  endif()
  if(generated)
    set(${variable} GENERATED PARENT_SCOPE)
  elseif(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
    set(${variable} EXISTS PARENT_SCOPE)
  else()
    set(${variable} "" PARENT_SCOPE)
  endif()
endfunction()

# An input that is not yet known to be made by the build is looked at
# again at the end of the configuration, when every directory has been
# read: `missing` is what to say if it is still neither made nor there;
# one that was there and turns out to be made by a later directory is
# told, since the step, which does not wait for it, would read it stale.
function(_wrights_recheck_input function path state call missing)
  set_property(GLOBAL APPEND PROPERTY WRIGHTS_RECHECK "${function}|${path}|${state}|${call}|${missing}")
  _wrights_defer_checks()
endfunction()

# The checks of the whole configuration run once, at its end.
function(_wrights_defer_checks)
  get_property(deferred GLOBAL PROPERTY WRIGHTS_CHECKS_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY WRIGHTS_CHECKS_DEFERRED ON)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _wrights_check_configuration)
  endif()
endfunction()

function(_wrights_check_configuration)
  _wrights_directories("${CMAKE_SOURCE_DIR}" directories)
  get_property(rechecks GLOBAL PROPERTY WRIGHTS_RECHECK)
  foreach(entry IN LISTS rechecks)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 function)
    list(GET fields 1 path)
    list(GET fields 2 then)
    list(GET fields 3 call)
    list(GET fields 4 missing)
    _wrights_input_state("${path}" "${directories}" now)
    if(NOT then AND NOT now)
      message(FATAL_ERROR "${function}: ${missing}")
    elseif(then STREQUAL "EXISTS" AND now STREQUAL "GENERATED")
      message(FATAL_ERROR "${function}: ${path} is made by a step of the build that is configured after "
                          "${call}; add the directory that makes it first, so that the conversion waits for it")
    endif()
  endforeach()
  foreach(directory IN LISTS directories)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
        _wrights_check_program(${target})
      endif()
    endforeach()
  endforeach()
endfunction()

# A program holds every conversion of the targets it links, directly or
# through other libraries: two of one kind and NAMESPACE would define the
# same symbols, and the linker would keep one and drop the other.
function(_wrights_check_program program)
  set(queue ${program})
  set(seen "")
  while(queue)
    list(POP_FRONT queue target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    set(linked "")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries ${target} ${property})
      if(libraries)
        list(APPEND linked ${libraries})
      endif()
    endforeach()
    foreach(library IN LISTS linked)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
      if(library MATCHES "^\\$<" OR NOT TARGET "${library}")
        continue()
      endif()
      get_target_property(aliased ${library} ALIASED_TARGET)
      if(aliased)
        set(library ${aliased})
      endif()
      get_target_property(imported ${library} IMPORTED)
      if(NOT imported)
        list(APPEND queue ${library})
      endif()
    endforeach()
  endwhile()
  set(kinds "")
  foreach(target IN LISTS seen)
    get_target_property(held ${target} WRIGHTS_HELD)
    if(held)
      foreach(conversion IN LISTS held)
        _wrights_check_held("${program}" "${kinds}" "${conversion}" kinds)
      endforeach()
    endif()
  endforeach()
endfunction()

# Adds `conversion` (kind|namespace|directory|call) to `kinds`, what
# `program` holds so far, and stops the configuration where `program`
# holds another of the same kind and namespace.
function(_wrights_check_held program kinds conversion variable)
  string(REPLACE "|" ";" fields "${conversion}")
  list(GET fields 0 kind)
  list(GET fields 1 namespace)
  list(GET fields 2 directory)
  list(GET fields 3 call)
  foreach(other IN LISTS kinds)
    string(REPLACE "|" ";" other_fields "${other}")
    list(GET other_fields 0 other_kind)
    list(GET other_fields 1 other_namespace)
    list(GET other_fields 2 other_directory)
    list(GET other_fields 3 other_call)
    if(kind STREQUAL other_kind AND namespace STREQUAL other_namespace AND NOT directory STREQUAL other_directory)
      if(kind STREQUAL "encyclopedia")
        set(function lorewright_add_encyclopedia)
        set(what encyclopedias)
      else()
        set(function sheetwright_add_tileset)
        set(what "tile sets")
      endif()
      set(unnamed "without distinct NAMESPACEs")
      if(namespace)
        set(unnamed "of one NAMESPACE ${namespace}")
      endif()
      message(FATAL_ERROR "${function}: ${program} holds two ${what} ${unnamed}: ${other_call} and ${call}; "
                          "give each its own NAMESPACE")
    endif()
  endforeach()
  set(${variable} ${kinds} "${conversion}" PARENT_SCOPE)
endfunction()

# Records that `target` holds the conversion into `directory`, told at
# once where the target holds another of its kind and namespace, and
# for every program that links it at the end of the configuration.
function(_wrights_hold target kind namespace directory call)
  set(conversion "${kind}|${namespace}|${directory}|${call}")
  get_target_property(held ${target} WRIGHTS_HELD)
  if(held)
    foreach(other IN LISTS held)
      _wrights_check_held(${target} "${other}" "${conversion}" ignored)
    endforeach()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY WRIGHTS_HELD "${conversion}")
  _wrights_defer_checks()
endfunction()

# An output directory that holds an input of the conversion, or of
# another one, is a directory of sources: configuring stops before a
# build writes beside them.  The inputs that follow are absolute paths.
function(_wrights_check_holds_no_input function directory)
  file(REAL_PATH "${directory}" real_directory)
  foreach(input IN LISTS ARGN)
    get_filename_component(input_directory "${input}" DIRECTORY)
    file(REAL_PATH "${input_directory}" real_input_directory)
    if(real_input_directory STREQUAL real_directory AND EXISTS "${input}")
      get_filename_component(name "${input}" NAME)
      message(FATAL_ERROR "${function}: ${directory}/${name} exists and was not written by this step; "
                          "choose another OUTPUT_DIRECTORY.")
    endif()
  endforeach()
endfunction()

# The files a conversion writes into `directory`, where it can be known
# now (not per configuration), are checked to be its own.
function(_wrights_check_own function directory depfile)
  if(NOT directory MATCHES "\\$<")
    wrights_check_written(${function} "${directory}" ${depfile} ${ARGN})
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
    if(NOT WRIGHTS_HOST_${upper} AND name STREQUAL "sheetview")
      message(FATAL_ERROR "sheetwright_add_tileset: PREVIEW in this cross build runs the build machine's sheetview, "
                          "and neither WRIGHTS_HOST_PREFIX nor the PATH has one; install there a wrights "
                          "built with PNG support")
    elseif(NOT WRIGHTS_HOST_${upper})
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

# The step's mark as the build tool names it, for the depfile's first
# line, which must name it so: under Ninja, from the top build directory
# where it lies within, else whole.
# Where a step keeps what is this build tree's own, in `variable`: its
# depfile and its mark, in a directory of the tree for each output
# directory, so that two trees (or generators) that share an output
# directory never read each other's.
function(_wrights_state directory variable)
  string(MD5 key "${directory}")
  string(SUBSTRING "${key}" 0 16 key)
  set(state "${CMAKE_BINARY_DIR}/wrights-state/${key}")
  if(directory MATCHES "\\$<")
    string(APPEND state "/$<CONFIG>")   # each configuration's outputs, each its own
  endif()
  set(${variable} "${state}" PARENT_SCOPE)
endfunction()

function(_wrights_mark directory variable)
  file(RELATIVE_PATH relative "${CMAKE_BINARY_DIR}" "${directory}/.wrights-done")
  if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}" OR NOT CMAKE_GENERATOR MATCHES "Ninja")
    set(relative "${directory}/.wrights-done")
  endif()
  set(${variable} "${relative}" PARENT_SCOPE)
endfunction()

# The step's one output is its mark, made last; what it writes are its
# byproducts, which the build tool neither touches nor takes for out of
# date (an unchanged array is never compiled again).  A Makefile build
# looks at byproducts only where the step's depfile names them (ON in
# `variable`), so that one deleted is made again; Ninja looks at them
# itself, and would take them named there for a cycle.
function(_wrights_watch_outputs variable)
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(${variable} ON PARENT_SCOPE)
  else()
    set(${variable} OFF PARENT_SCOPE)
  endif()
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
# the sources `attach_sources`, the include directory `attach_include` in
# `scope` (for the build tree, and with INSTALL_DESTINATION for the
# installed target too), the dependency on the custom target `driver`,
# and the variables that name the include directory: <target>_<what>_DIR
# and OUTPUT_VARIABLE.  A macro, so that the variables reach the
# function's caller; the paths come in variables, not as its arguments,
# since a macro's arguments are put into its text, where a "${...}" of a
# path would be read as a variable.
macro(_wrights_attach what)
  add_dependencies(${target} ${driver})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(sources ${attach_sources})
    list(TRANSFORM sources PREPEND "$<BUILD_INTERFACE:")
    list(TRANSFORM sources APPEND ">")
    target_sources(${target} INTERFACE ${sources})
  else()
    target_sources(${target} PRIVATE ${attach_sources})
  endif()
  # MSVC (and clang-cl) read a source without a byte-order mark in the
  # system's code page, where a UTF-8 sequence can swallow a closing
  # quote: the generated sources are UTF-8, and say so to it alone.
  if(MSVC)
    set_property(SOURCE ${attach_sources} APPEND PROPERTY COMPILE_OPTIONS /utf-8)
  endif()
  target_include_directories(${target} ${scope} "$<BUILD_INTERFACE:${attach_include}>")
  if(arg_INSTALL_DESTINATION)
    target_include_directories(${target} ${scope} "$<INSTALL_INTERFACE:${arg_INSTALL_DESTINATION}>")
  endif()
  set(${target}_${what}_DIR "${attach_include}" PARENT_SCOPE)
  if(arg_OUTPUT_VARIABLE)
    set(${arg_OUTPUT_VARIABLE} "${attach_include}" PARENT_SCOPE)
  endif()
endmacro()

# Every path is data: none is ever read as a generator expression, a list
# or a variable.  What no build step can carry stops the configuration
# with the function's words: a list separator, a line break or another
# control character, a "#" or "|" (which the build files or these
# functions take apart), "$<" or ">" (generator expressions), "$(" (a
# variable to make, and a broken build.ninja), and elsewhere than on
# Windows a backslash, which would be taken for a separator.  Any other
# "$" is carried.
function(_wrights_check_path function path)
  string(ASCII 1 first_control)
  string(ASCII 31 last_control)
  string(ASCII 127 delete)
  string(REPLACE ";" "" unsplit "${path}")
  set(held "")
  if(NOT unsplit STREQUAL path)
    set(held "\";\"")
  elseif(path MATCHES "[\n\r]")
    set(held "a line break")
  elseif(path MATCHES "[${first_control}-${last_control}${delete}]")
    set(held "a control character")
  else()
    foreach(text "#" "|" "$<" "$(" ">")
      string(FIND "${path}" "${text}" at)
      if(at GREATER -1)
        set(held "\"${text}\"")
        break()
      endif()
    endforeach()
    string(FIND "${path}" "\\" at)
    if(NOT held AND at GREATER -1 AND NOT CMAKE_HOST_WIN32)
      set(held "\"\\\"")
    endif()
  endif()
  if(held)
    string(REPLACE "\n" "\\n" shown "${path}")
    message(FATAL_ERROR "${function}: the path ${shown} holds ${held}, which CMake cannot pass to a build step; "
                        "rename it.")
  endif()
endfunction()
