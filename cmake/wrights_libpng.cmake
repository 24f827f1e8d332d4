# libpng built with the project from its source release, for a build that
# finds none of its own (the MinGW build on Debian, which has zlib for
# MinGW but no libpng): WRIGHTS_PNG_SOURCE names the source directory, or
# its .tar.gz, which is unpacked into the build tree once.  It is linked
# statically, with a static zlib, so the programs need no DLL.  Defines
# PNG::PNG (libpng links zlib itself) and sets PNG_FOUND in the caller.
macro(wrights_libpng_from_source)
  set(_wrights_png_source "${WRIGHTS_PNG_SOURCE}")
  if(NOT IS_DIRECTORY "${_wrights_png_source}")
    set(_wrights_png_unpacked "${PROJECT_BINARY_DIR}/libpng-source")
    if(NOT EXISTS "${_wrights_png_unpacked}/.unpacked")
      file(REMOVE_RECURSE "${_wrights_png_unpacked}")
      file(ARCHIVE_EXTRACT INPUT "${_wrights_png_source}" DESTINATION "${_wrights_png_unpacked}")
      file(TOUCH "${_wrights_png_unpacked}/.unpacked")
    endif()
    file(GLOB _wrights_png_lists "${_wrights_png_unpacked}/*/CMakeLists.txt")
    list(GET _wrights_png_lists 0 _wrights_png_lists)
    get_filename_component(_wrights_png_source "${_wrights_png_lists}" DIRECTORY)
  endif()
  if(NOT EXISTS "${_wrights_png_source}/png.h")
    message(FATAL_ERROR "WRIGHTS_PNG_SOURCE ${WRIGHTS_PNG_SOURCE} holds no libpng source (png.h)")
  endif()
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  # Only the static library, and nothing of it installed.
  foreach(_wrights_png_off PNG_SHARED PNG_TESTS PNG_EXECUTABLES PNG_FRAMEWORK)
    set(${_wrights_png_off} OFF CACHE BOOL "" FORCE)
  endforeach()
  set(PNG_STATIC ON CACHE BOOL "" FORCE)
  set(SKIP_INSTALL_ALL ON CACHE BOOL "" FORCE)
  add_subdirectory("${_wrights_png_source}" "${PROJECT_BINARY_DIR}/libpng" EXCLUDE_FROM_ALL)
  target_include_directories(png_static SYSTEM INTERFACE "${_wrights_png_source}" "${PROJECT_BINARY_DIR}/libpng")
  if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(png_static PRIVATE -w)   # libpng's own code: its warnings are not ours
  endif()
  add_library(PNG::PNG ALIAS png_static)
  set(PNG_FOUND ON)
  file(STRINGS "${_wrights_png_source}/png.h" PNG_VERSION_STRING REGEX "^#define PNG_LIBPNG_VER_STRING")
  string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" PNG_VERSION_STRING "${PNG_VERSION_STRING}")
  message(STATUS "libpng is built from ${WRIGHTS_PNG_SOURCE}")
endmacro()
