# The two build steps a game uses:
#
#   lorewright_add_encyclopedia(<target> <source> [OUTPUT_DIRECTORY <dir>] [STRICT])
#   sheetwright_add_tileset(<target> <images directory> [OUTPUT_DIRECTORY <dir>]
#                           [HEADER <name>] [STRICT] [PREVIEW])
#
# Each adds a custom command that runs the program (wrights::lorewright,
# wrights::sheetwright, and for PREVIEW wrights::sheetview) through a small
# script of this directory, and adds what it writes to <target>.  Call
# them in the directory that creates <target>: a generated source is known
# only there.

# The scripts that run the programs stand beside this file.
set_property(GLOBAL PROPERTY WRIGHTS_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}")

function(lorewright_add_encyclopedia target source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "STRICT" "OUTPUT_DIRECTORY" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lorewright_add_encyclopedia: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT arg_OUTPUT_DIRECTORY)
    # A directory of its own, named after the source.
    file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${source}")
    if(relative MATCHES "^\\.\\./")
      get_filename_component(relative "${source}" NAME)
    endif()
    string(REGEX REPLACE "\\.[^./]*$" "" relative "${relative}")
    set(arg_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/lorewright/${relative}")
  endif()
  get_filename_component(dir "${arg_OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(strict OFF)
  if(arg_STRICT)
    set(strict ON)
  endif()
  get_property(scripts GLOBAL PROPERTY WRIGHTS_SCRIPTS)

  # lorewright writes beside its input and its source always includes
  # "encyclopedia.h", so it runs on a copy named encyclopedia.txt.
  add_custom_command(
    OUTPUT "${dir}/encyclopedia.h" "${dir}/encyclopedia.cpp"
    COMMAND "${CMAKE_COMMAND}"
            "-DLOREWRIGHT=$<TARGET_FILE:wrights::lorewright>"
            "-DSOURCE=${source}" "-DDIRECTORY=${dir}" "-DSTRICT=${strict}"
            -P "${scripts}/lorewright_run.cmake"
    DEPENDS "${source}" wrights::lorewright "$<TARGET_FILE:wrights::lorewright>" "${scripts}/lorewright_run.cmake"
    COMMENT "lorewright: ${source}"
    VERBATIM)
  target_sources(${target} PRIVATE "${dir}/encyclopedia.cpp")
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()

function(sheetwright_add_tileset target images)
  cmake_parse_arguments(PARSE_ARGV 2 arg "STRICT;PREVIEW" "OUTPUT_DIRECTORY;HEADER" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sheetwright_add_tileset: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_PREVIEW AND NOT TARGET wrights::sheetview)
    message(FATAL_ERROR
      "sheetwright_add_tileset: PREVIEW needs sheetview, which this build of wrights lacks: it was built "
      "without PNG support. Install libpng (on Debian: apt-get install libpng-dev) and build wrights again.")
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT "C" IN_LIST languages)
    message(FATAL_ERROR
      "sheetwright_add_tileset: the tile arrays are C sources, but this project has not enabled C. "
      "Declare it with C among its languages, for example project(game C CXX).")
  endif()
  get_filename_component(images "${images}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY tileset)
  endif()
  get_filename_component(dir "${arg_OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  # The step copies the sheets into its directory and writes the arrays
  # there: were it the images directory, it would write over the art.
  file(REAL_PATH "${dir}" real_dir)
  file(REAL_PATH "${images}" real_images)
  if(real_dir STREQUAL real_images)
    message(FATAL_ERROR "sheetwright_add_tileset: OUTPUT_DIRECTORY ${dir} is the images directory; "
                        "the sheets would be overwritten. Choose another.")
  endif()
  if(NOT arg_HEADER)
    set(arg_HEADER tileset.h)
  endif()
  set(strict OFF)
  if(arg_STRICT)
    set(strict ON)
  endif()
  get_property(scripts GLOBAL PROPERTY WRIGHTS_SCRIPTS)
  include("${scripts}/sheetwright_files.cmake")

  # Each sheet as sheetwright takes it, NAME.bmp or else NAME.png; the glob
  # is looked at again by every build, so a sheet that changes form is
  # noticed.  A sheet of neither form is a missing NAME.bmp.
  file(GLOB present CONFIGURE_DEPENDS "${images}/*.bmp" "${images}/*.png")
  set(sheets "")
  foreach(sheet IN LISTS WRIGHTS_TILE_SHEETS)
    set(bmp "${images}/${sheet}.bmp")
    set(png "${images}/${sheet}.png")
    if(bmp IN_LIST present AND png IN_LIST present)
      message(WARNING "sheetwright_add_tileset: ${images} holds ${sheet}.bmp and ${sheet}.png; "
                      "${sheet}.png is ignored")
    endif()
    if(png IN_LIST present AND NOT bmp IN_LIST present)
      list(APPEND sheets "${png}")
    else()
      list(APPEND sheets "${bmp}")
    endif()
  endforeach()
  set(arrays ${WRIGHTS_TILE_ARRAYS})
  list(TRANSFORM arrays PREPEND "${dir}/")
  set(preview "")
  set(sheetview "")
  set(sheetview_depends "")
  if(arg_PREVIEW)
    set(preview "${dir}/tileset.png")
    set(sheetview "$<TARGET_FILE:wrights::sheetview>")
    set(sheetview_depends wrights::sheetview "${sheetview}")
  endif()
  add_custom_command(
    OUTPUT ${arrays} "${dir}/${arg_HEADER}" ${preview}
    COMMAND "${CMAKE_COMMAND}"
            "-DSHEETWRIGHT=$<TARGET_FILE:wrights::sheetwright>" "-DSHEETVIEW=${sheetview}"
            "-DIMAGES=${images}" "-DDIRECTORY=${dir}" "-DHEADER=${arg_HEADER}" "-DSTRICT=${strict}"
            -P "${scripts}/sheetwright_run.cmake"
    DEPENDS ${sheets} wrights::sheetwright "$<TARGET_FILE:wrights::sheetwright>" ${sheetview_depends}
            "${scripts}/sheetwright_run.cmake"
    COMMENT "sheetwright: ${images}"
    VERBATIM)
  set_source_files_properties(${arrays} PROPERTIES LANGUAGE C)
  target_sources(${target} PRIVATE ${arrays} "${dir}/${arg_HEADER}")
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
