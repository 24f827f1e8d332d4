# lorewright_add_encyclopedia (see wrights.cmake): the encyclopedia's step
# and what it adds to the target.  Included by wrights.cmake.

function(lorewright_add_encyclopedia target source)
  set(function lorewright_add_encyclopedia)
  cmake_parse_arguments(PARSE_ARGV 2 arg "STRICT;INDEX"
                        "OUTPUT_DIRECTORY;NAMESPACE;SCOPE;OUTPUT_VARIABLE;INSTALL_DESTINATION;BIDI;PARTS" "DEPENDS")
  _wrights_check_arguments(${function})
  _wrights_check_target(${function} ${target})
  _wrights_scope(${function} ${target} "${arg_SCOPE}" scope)
  if(DEFINED arg_NAMESPACE)
    _wrights_check_namespace(${function} "${arg_NAMESPACE}")
  endif()
  _wrights_check_path(${function} "${source}")   # as given, and as made whole
  get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  _wrights_check_path(${function} "${source}")
  set(call "${function}(${target} ${source}) in ${CMAKE_CURRENT_LIST_FILE}")
  # An encyclopedia that a step of the build makes is a dependency of the
  # conversion; one that is there is found through the depfile, so that
  # one deleted after configuring is told by lorewright, not the build tool.
  _wrights_directories("${CMAKE_SOURCE_DIR}" directories)
  _wrights_input_state("${source}" "${directories}" state)
  if(NOT state AND IS_DIRECTORY "${source}")
    message(FATAL_ERROR "${function}: the encyclopedia ${source} does not exist")
  elseif(state STREQUAL "EXISTS")
    wrights_check_inputs(${function} "${source}")
  endif()
  _wrights_recheck_input(${function} "${source}" "${state}" "${call}" "the encyclopedia ${source} does not exist")
  set(source_depends "${source}")
  if(state STREQUAL "EXISTS")
    set(source_depends "")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    _wrights_default_directory(lorewright "${source}" ON arg_OUTPUT_DIRECTORY)
  endif()
  _wrights_check_path(${function} "${arg_OUTPUT_DIRECTORY}")
  get_filename_component(dir "${arg_OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  _wrights_check_path(${function} "${dir}")
  if(arg_INSTALL_DESTINATION)
    _wrights_check_path(${function} "${arg_INSTALL_DESTINATION}")
  endif()
  _wrights_check_holds_no_input(${function} "${dir}" "${source}")
  set(strict OFF)
  if(arg_STRICT)
    set(strict ON)
  endif()
  set(index OFF)
  if(arg_INDEX)
    set(index ON)
  endif()
  # The tables in parts, compiled side by side: by default a part for every
  # 4 MiB of the encyclopedia as it stands when configured (one where it is
  # made by the build), so that a large one compiles in parts of a few MB.
  if(NOT DEFINED arg_PARTS)
    set(arg_PARTS 1)
    if(EXISTS "${source}" AND NOT IS_DIRECTORY "${source}")
      file(SIZE "${source}" size)
      math(EXPR arg_PARTS "(${size} + 4194303) / 4194304")
      if(arg_PARTS LESS 1)
        set(arg_PARTS 1)
      elseif(arg_PARTS GREATER 256)
        set(arg_PARTS 256)
      endif()
    endif()
  elseif(NOT arg_PARTS MATCHES "^[1-9][0-9]*$" OR arg_PARTS GREATER 256)
    message(FATAL_ERROR "${function}: PARTS ${arg_PARTS} is not a count from 1 to 256")
  endif()
  # Which bidirectional controls are told: those that can hide text (an
  # override, an embedding or isolate left open), or with BIDI any, all.
  if(NOT DEFINED arg_BIDI)
    set(arg_BIDI unpaired)
  elseif(NOT arg_BIDI MATCHES "^(any|unpaired)$")
    message(FATAL_ERROR "${function}: BIDI ${arg_BIDI} is neither any nor unpaired")
  endif()
  _wrights_claim(${function} "${dir}"
                 "lorewright|${source}|${strict}|${index}|${arg_BIDI}|${arg_PARTS}|${arg_NAMESPACE}|${CMAKE_CURRENT_SOURCE_DIR}"
                 "${call}" driver)
  _wrights_outputs("${dir}" out)
  # With a NAMESPACE the files stand in <name>/, included as
  # "<name>/encyclopedia.h", so that one file can include two.
  set(files "${out}")
  if(arg_NAMESPACE)
    set(files "${out}/${arg_NAMESPACE}")
  endif()
  # The index's two files follow the tables' where INDEX asks for them.
  set(written encyclopedia.cpp encyclopedia.h)
  set(parts "")   # encyclopedia_2.cpp to encyclopedia_<PARTS>.cpp
  if(arg_PARTS GREATER 1)
    foreach(part RANGE 2 ${arg_PARTS})
      list(APPEND parts encyclopedia_${part}.cpp)
    endforeach()
  endif()
  list(APPEND written ${parts})
  if(index)
    list(APPEND written encyclopedia_index.cpp encyclopedia_index.h)
  endif()
  set(generated ${written})
  list(TRANSFORM generated PREPEND "${files}/")
  set(compiled encyclopedia.cpp ${parts})
  list(TRANSFORM compiled PREPEND "${files}/")
  if(index)
    list(APPEND compiled "${files}/encyclopedia_index.cpp")
  endif()
  if(NOT driver)
    _wrights_check_own(${function} "${files}" encyclopedia.d ${written})
    _wrights_program(lorewright program program_depends)
    get_property(scripts GLOBAL PROPERTY WRIGHTS_SCRIPTS)
    _wrights_shown("${source}" shown_source)
    _wrights_shown("${dir}" shown_dir)
    # lorewright writes beside its input and its source always includes
    # "encyclopedia.h", so it runs on a link to it named encyclopedia.txt.
    _wrights_state("${files}" state)
    _wrights_mark("${state}" mark)
    _wrights_watch_outputs(watch)
    # The step writes its depfile itself, before it makes its last check of
    # the inputs; under Ninja, one transformed after the step (CMP0116)
    # would be the newest file of the step, and a save that landed before
    # it would be taken as converted.
    cmake_policy(PUSH)
    cmake_policy(SET CMP0116 OLD)
    add_custom_command(
      OUTPUT "${state}/.wrights-done"
      BYPRODUCTS ${generated}
      COMMAND "${CMAKE_COMMAND}"
              "-DLOREWRIGHT=${program}" "-DSOURCE=${source}" "-DSHOWN_SOURCE=${shown_source}" "-DDIRECTORY=${files}" "-DSTATE=${state}"
              "-DMARK=${mark}" "-DWATCH_OUTPUTS=${watch}"
              "-DNAMESPACE=${arg_NAMESPACE}" "-DSTRICT=${strict}" "-DINDEX=${index}" "-DBIDI=${arg_BIDI}"
              "-DPARTS=${arg_PARTS}"
              -P "${scripts}/lorewright_run.cmake"
      DEPENDS ${program_depends} "${scripts}/lorewright_run.cmake" ${source_depends} ${arg_DEPENDS}
      DEPFILE "${state}/encyclopedia.d"
      COMMENT "lorewright: ${shown_source} -> ${target} (${shown_dir})"
      VERBATIM)
    cmake_policy(POP)
    _wrights_drive(encyclopedia "${dir}" driver "${state}/.wrights-done")
  endif()
  _wrights_hold(${target} encyclopedia "${arg_NAMESPACE}" "${dir}" "${call}")
  set(attach_include "${out}")
  set(attach_sources ${compiled})
  _wrights_attach(ENCYCLOPEDIA)
  if(arg_INSTALL_DESTINATION)
    set(destination "${arg_INSTALL_DESTINATION}")
    if(arg_NAMESPACE)
      string(APPEND destination "/${arg_NAMESPACE}")
    endif()
    install(FILES "${files}/encyclopedia.h" DESTINATION "${destination}")
    if(index)
      install(FILES "${files}/encyclopedia_index.h" DESTINATION "${destination}")
    endif()
  endif()
endfunction()
