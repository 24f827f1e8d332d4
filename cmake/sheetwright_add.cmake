# sheetwright_add_tileset (see wrights.cmake): the sheets found, the tile
# set's step and what it adds to the target.  Included by wrights.cmake.

# The sheet `sheet` of `images` that the conversion reads, in `variable`:
# the file of SHEETS (`listed`) named for it, or else NAME.bmp or NAME.png
# where a step of the build (in `directories`) makes it or it is there;
# empty when none is.
# A sheet that a step makes is added to `depends`; one that is there, to
# `present`, for one look at them all.
function(_wrights_find_sheet function images sheet listed directories call variable depends present)
  set(found "")
  set(made "")
  if(listed)
    foreach(file IN LISTS listed)
      get_filename_component(name "${file}" NAME)
      if(name STREQUAL "${sheet}.bmp" OR name STREQUAL "${sheet}.png")
        set(found "${file}")
        set(made "${file}")
      endif()
    endforeach()
  else()
    foreach(form png bmp)   # NAME.bmp, where both are, is the one read
      _wrights_input_state("${images}/${sheet}.${form}" "${directories}" state)
      if(state STREQUAL "EXISTS")
        set(${present} ${${present}} "${images}/${sheet}.${form}" PARENT_SCOPE)
      endif()
      if(state)
        set(found "${images}/${sheet}.${form}")
        _wrights_recheck_input(${function} "${found}" "${state}" "${call}" "")
      endif()
      if(state STREQUAL "GENERATED")
        list(APPEND made "${found}")
      endif()
    endforeach()
  endif()
  set(${variable} "${found}" PARENT_SCOPE)
  set(${depends} ${${depends}} ${made} PARENT_SCOPE)
endfunction()

# Stops the configuration for the sheets in `absent`: a file of `images`
# whose name differs from a sheet's only in case is named, as it is easily
# taken for the sheet.
function(_wrights_tell_absent_sheets function images absent)
  file(GLOB present RELATIVE "${images}" "${images}/*")
  foreach(sheet IN LISTS absent)
    foreach(name IN LISTS present)
      string(TOLOWER "${name}" lower)
      if(lower STREQUAL "${sheet}.bmp" OR lower STREQUAL "${sheet}.png")
        message(FATAL_ERROR "${function}: ${images} holds no ${sheet}.bmp or ${sheet}.png; "
                            "${name} differs only in case")
      endif()
    endforeach()
  endforeach()
  list(JOIN absent ", " absent)
  message(FATAL_ERROR "${function}: ${images} holds no NAME.bmp or NAME.png for ${absent}")
endfunction()

# The form of the tile arrays, in `variable`: as asked, or else string
# literals where the C compiler is GCC or Clang (on any target), which read
# them many times faster than numbers, and the classic list of numbers
# elsewhere: MSVC takes no literal over about 64 KB.
function(_wrights_arrays_form function asked variable)
  if(asked AND NOT asked MATCHES "^(classic|strings)$")
    message(FATAL_ERROR "${function}: ARRAYS ${asked} is neither classic nor strings")
  elseif(asked)
    set(${variable} ${asked} PARENT_SCOPE)
  elseif(CMAKE_C_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
    set(${variable} strings PARENT_SCOPE)
  else()
    set(${variable} classic PARENT_SCOPE)
  endif()
endfunction()

# What the arrays of string literals need of the C compiler, in
# `variable`, whatever the game's own warnings (-Wpedantic -Werror
# among them): the literals are longer than the 4095 bytes ISO C asks
# compilers to take, and fill their arrays with no room for a NUL, as C
# allows and C++ does not.  Each warning is turned off where the compiler
# has it.
function(_wrights_strings_options variable)
  include(CheckCCompilerFlag)
  set(options "")
  foreach(warning overlength-strings unterminated-string-initialization c++-compat)
    string(MAKE_C_IDENTIFIER "WRIGHTS_C_WARNS_${warning}" known)
    string(TOUPPER "${known}" known)
    set(CMAKE_REQUIRED_QUIET ON)
    check_c_compiler_flag("-W${warning}" ${known})
    if(${known})
      list(APPEND options "-Wno-${warning}")
    endif()
  endforeach()
  set(${variable} ${options} PARENT_SCOPE)
endfunction()

# What a tile set needs of the build: C enabled, and for PREVIEW a
# sheetview (or, in a cross build that builds the package, the build
# machine's, which _wrights_program finds).
function(_sheetwright_check_build function preview)
  get_property(vendored GLOBAL PROPERTY WRIGHTS_VENDORED)
  if(preview AND NOT TARGET wrights::sheetview AND NOT (CMAKE_CROSSCOMPILING AND vendored))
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
endfunction()

# The nine sheets the conversion reads, in `read`, in their order: each is
# there, or made by a step of the build (named in SHEETS, `listed`, where
# that step comes later), which the conversion then waits for: those, in
# `depends`.  One that is neither stops the configuration.
function(_sheetwright_find_sheets function images listed call read depends)
  set(absolute_listed "")
  foreach(file IN LISTS listed)
    _wrights_check_path(${function} "${file}")
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${images}")
    _wrights_check_path(${function} "${file}")
    list(APPEND absolute_listed "${file}")
  endforeach()
  _wrights_directories("${CMAKE_SOURCE_DIR}" directories)
  set(absent "")
  set(sheets_depends "")
  set(found_sheets "")
  set(present "")
  foreach(sheet IN LISTS WRIGHTS_TILE_SHEETS)
    _wrights_find_sheet(${function} "${images}" ${sheet} "${absolute_listed}" "${directories}" "${call}" found
                        sheets_depends present)
    if(found)
      list(APPEND found_sheets "${found}")
    else()
      list(APPEND absent ${sheet})
    endif()
  endforeach()
  if(present)
    wrights_check_inputs(${function} ${present})   # one look at every sheet that is there
  endif()
  if(NOT sheets_depends AND NOT IS_DIRECTORY "${images}")
    message(FATAL_ERROR "${function}: the images directory ${images} does not exist")
  endif()
  if(absent)
    _wrights_tell_absent_sheets(${function} "${images}" "${absent}")
  endif()
  set(${read} "${found_sheets}" PARENT_SCOPE)
  set(${depends} "${sheets_depends}" PARENT_SCOPE)
endfunction()

# The output directory made whole, in `variable`: `given`, or one per set
# by default.  The step writes beside no sheet: in the images directory
# it would write over the art, and in another set's it would mix with it.
function(_sheetwright_output_directory function images given variable)
  if(NOT given)
    _wrights_default_directory(sheetwright "${images}" OFF given)
  endif()
  _wrights_check_path(${function} "${given}")
  get_filename_component(dir "${given}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  _wrights_check_path(${function} "${dir}")
  file(REAL_PATH "${dir}" real_dir)
  file(REAL_PATH "${images}" real_images)
  if(real_dir STREQUAL real_images)
    message(FATAL_ERROR "${function}: OUTPUT_DIRECTORY ${dir} is the images directory; "
                        "the sheets would be overwritten. Choose another.")
  endif()
  set(other_sheets ${WRIGHTS_TILE_SHEETS})
  list(TRANSFORM other_sheets PREPEND "${dir}/")
  set(other_forms ${other_sheets})
  list(TRANSFORM other_sheets APPEND ".bmp")
  list(TRANSFORM other_forms APPEND ".png")
  _wrights_check_holds_no_input(${function} "${dir}" ${other_sheets} ${other_forms})
  set(${variable} "${dir}" PARENT_SCOPE)
endfunction()

# The form each sheet of `read` is read in, "bmp" or "png", by commas, in
# `variable`: so that one deleted after configuring is told by its name.
function(_sheetwright_forms read variable)
  set(forms "")
  foreach(file IN LISTS read)
    string(REGEX REPLACE "^.*\\." "" form "${file}")
    string(TOLOWER "${form}" form)
    list(APPEND forms "${form}")
  endforeach()
  list(JOIN forms "," forms)
  set(${variable} "${forms}" PARENT_SCOPE)
endfunction()

# The picture alone, by a name an artist can type: <target>_preview (with
# a NAMESPACE, <target>_<name>_preview) converts and draws the set, run by
# the custom target `driver`, without building the game.
function(_sheetwright_preview_target target namespace driver)
  set(preview_target "${target}_preview")
  if(namespace)
    set(preview_target "${target}_${namespace}_preview")
  endif()
  if(NOT TARGET ${preview_target})
    add_custom_target(${preview_target} ALL)
    add_dependencies(${preview_target} ${driver})
  endif()
endfunction()

function(sheetwright_add_tileset target images)
  set(function sheetwright_add_tileset)
  cmake_parse_arguments(PARSE_ARGV 2 arg "STRICT;PREVIEW"
                        "OUTPUT_DIRECTORY;NAMESPACE;HEADER;SCOPE;OUTPUT_VARIABLE;INSTALL_DESTINATION;ARRAYS"
                        "SHEETS;DEPENDS")
  _wrights_check_arguments(${function})
  _wrights_arrays_form(${function} "${arg_ARRAYS}" arrays_form)
  _wrights_check_target(${function} ${target})
  _wrights_scope(${function} ${target} "${arg_SCOPE}" scope)
  if(DEFINED arg_NAMESPACE)
    _wrights_check_namespace(${function} "${arg_NAMESPACE}")
  endif()
  _sheetwright_check_build(${function} "${arg_PREVIEW}")
  _wrights_check_path(${function} "${images}")   # as given, and as made whole
  get_filename_component(images "${images}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  _wrights_check_path(${function} "${images}")
  set(call "${function}(${target} ${images}) in ${CMAKE_CURRENT_LIST_FILE}")
  get_property(scripts GLOBAL PROPERTY WRIGHTS_SCRIPTS)
  include("${scripts}/sheetwright_files.cmake")
  _sheetwright_find_sheets(${function} "${images}" "${arg_SHEETS}" "${call}" read sheets_depends)
  foreach(path "${arg_HEADER}" "${arg_INSTALL_DESTINATION}")
    _wrights_check_path(${function} "${path}")
  endforeach()
  _sheetwright_output_directory(${function} "${images}" "${arg_OUTPUT_DIRECTORY}" dir)
  if(NOT arg_HEADER)
    set(arg_HEADER tileset.h)
  endif()
  set(strict OFF)
  if(arg_STRICT)
    set(strict ON)
  endif()
  _wrights_claim(${function} "${dir}"
                 "sheetwright|${images}|${arg_HEADER}|${strict}|${arg_PREVIEW}|${arg_NAMESPACE}|${arrays_form}|${CMAKE_CURRENT_SOURCE_DIR}"
                 "${call}" driver)
  _wrights_outputs("${dir}" out)
  # With a NAMESPACE, the header and a small source per array, which
  # compiles the array under its prefixed name, stand in <name>/.
  set(arrays ${WRIGHTS_TILE_ARRAYS})
  set(header "${arg_HEADER}")
  set(compiled ${arrays})
  if(arg_NAMESPACE)
    set(header "${arg_NAMESPACE}/${arg_HEADER}")
    list(TRANSFORM compiled PREPEND "${arg_NAMESPACE}/")
  endif()
  set(own ${compiled} "${header}")
  if(arg_NAMESPACE)
    list(APPEND own ${arrays})
  endif()
  if(arg_PREVIEW)
    list(APPEND own tileset-lost.txt tileset.png)
  endif()
  list(TRANSFORM arrays PREPEND "${out}/")
  list(TRANSFORM compiled PREPEND "${out}/")
  set(renamers "")
  if(arg_NAMESPACE)
    set(renamers ${compiled})
  endif()
  if(NOT driver)
    _wrights_check_own(${function} "${out}" tileset.d ${own})
    _wrights_program(sheetwright program program_depends)
    set(sheetview "")
    set(sheetview_depends "")
    set(view_apart "")
    if(arg_PREVIEW)
      _wrights_program(sheetview sheetview sheetview_depends)
      set(view_apart ON)
    endif()
    _wrights_shown("${images}" shown_images)
    _wrights_shown("${dir}" shown_dir)
    _wrights_state("${out}" state)
    _wrights_mark("${state}" mark)
    _wrights_watch_outputs(watch)
    _sheetwright_forms("${read}" forms)
    # The depfile names the images directory (a sheet added, removed or
    # put in another form changes it) and every sheet read, so that a
    # sheet deleted after configuring runs the step, which tells it.  The
    # step writes its depfile itself, before it makes its last check of
    # the inputs; under Ninja, one transformed after the step (CMP0116)
    # would be the newest file of the step, and a save that landed before
    # it would be taken as converted.
    cmake_policy(PUSH)
    cmake_policy(SET CMP0116 OLD)
    add_custom_command(
      OUTPUT "${state}/.wrights-done"
      BYPRODUCTS ${arrays} "${out}/${header}" ${renamers}
      COMMAND "${CMAKE_COMMAND}"
              "-DSHEETWRIGHT=${program}" "-DSHEETVIEW=${sheetview}" "-DMARK=${mark}"
              "-DARRAYS=${arrays_form}" "-DWATCH_OUTPUTS=${watch}" "-DFORMS=${forms}"
              "-DIMAGES=${images}" "-DSHOWN_IMAGES=${shown_images}" "-DDIRECTORY=${out}" "-DSTATE=${state}"
              "-DHEADER=${arg_HEADER}" "-DNAMESPACE=${arg_NAMESPACE}" "-DSTRICT=${strict}" "-DVIEW_APART=${view_apart}"
              -P "${scripts}/sheetwright_run.cmake"
      DEPENDS ${program_depends} ${sheetview_depends} "${scripts}/sheetwright_run.cmake" ${sheets_depends}
              ${arg_DEPENDS}
      DEPFILE "${state}/tileset.d"
      COMMENT "sheetwright: ${shown_images} -> ${target} (${shown_dir})"
      VERBATIM)
    # The picture is a step of its own after the conversion, which the
    # game's compile does not wait for (the build as a whole does, through
    # <target>_preview in ALL).
    set(picture_driver "")
    if(arg_PREVIEW)
      _wrights_mark("${state}" view_mark)
      string(REPLACE ".wrights-done" ".wrights-view-done" view_mark "${view_mark}")
      add_custom_command(
        OUTPUT "${state}/.wrights-view-done"
        BYPRODUCTS "${out}/tileset.png" "${out}/tileset-lost.txt"
        COMMAND "${CMAKE_COMMAND}"
                "-DSHEETWRIGHT=${program}" "-DSHEETVIEW=${sheetview}" "-DVIEW_ONLY=ON" "-DVIEW_MARK=${view_mark}"
                "-DWATCH_OUTPUTS=${watch}" "-DFORMS=${forms}"
                "-DIMAGES=${images}" "-DSHOWN_IMAGES=${shown_images}" "-DDIRECTORY=${out}" "-DSTATE=${state}"
                "-DHEADER=${arg_HEADER}" "-DNAMESPACE=${arg_NAMESPACE}" "-DSTRICT=${strict}"
                -P "${scripts}/sheetwright_run.cmake"
        DEPENDS "${state}/.wrights-done" ${sheetview_depends} "${scripts}/sheetwright_run.cmake"
        DEPFILE "${state}/tileset-view.d"
        COMMENT "sheetview: ${shown_images} -> ${out}/tileset.png"
        VERBATIM)
      set(picture_driver "${state}/.wrights-view-done")
    endif()
    cmake_policy(POP)
    _wrights_drive(tileset "${dir}" driver "${state}/.wrights-done")
    if(picture_driver)
      # The picture's own custom target, after the conversion's.
      add_custom_target(${driver}_picture DEPENDS "${picture_driver}")
      add_dependencies(${driver}_picture ${driver})
    endif()
  endif()
  _wrights_hold(${target} tileset "${arg_NAMESPACE}" "${dir}" "${call}")
  if(arg_PREVIEW)
    _sheetwright_preview_target(${target} "${arg_NAMESPACE}" ${driver}_picture)
  endif()
  set(attach_include "${out}")
  set(attach_sources ${compiled} "${out}/${header}")
  _wrights_attach(TILESET)
  if(arrays_form STREQUAL "strings")
    _wrights_strings_options(options)
    set_property(SOURCE ${compiled} APPEND PROPERTY COMPILE_OPTIONS ${options})
  endif()
  if(arg_INSTALL_DESTINATION)
    get_filename_component(header_directory "${arg_INSTALL_DESTINATION}/${header}" DIRECTORY)
    install(FILES "${out}/${header}" DESTINATION "${header_directory}")
  endif()
endfunction()
