# What `cpack` makes of a build: a .tar.gz everywhere, and a .deb where
# dpkg is, each file named for the architecture the programs run on
# (wrights-1.0.0-Linux-aarch64.tar.gz, wrights_1.0.0_arm64.deb), a cross
# build's too.  Name and version are the project's.  The .deb's
# dependencies are those dpkg-shlibdeps finds in its programs (where
# dpkg-dev is and the build is native; else the C and C++ runtimes' and
# the libpng's packages, by their Debian names, and no libpng where the
# build has no PNG support); its programs are stripped, and it says that a
# machine of any architecture may run them as build tools (Multi-Arch:
# foreign).
set(CPACK_PACKAGE_NAME wrights)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The wrights authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build-time code generators for a game's encyclopedia and tile sheets")
set(CPACK_PACKAGE_DESCRIPTION [[lorewright compiles a plain-text encyclopedia into a C++ header and a
source of constant tables; sheetwright converts nine BMP or PNG tile sheets
into two 256-colour palettes of 15-bit colours and C arrays of tiles;
sheetview draws the result as the game will show it. A CMake package calls
them from a game's build.]])
set(CPACK_PACKAGE_CONTACT "wrights maintainers <wrights@localhost>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # Programs for Windows go in a zip, wrights-1.0.0-win64.zip, and in no
  # package of the build machine's.  They are linked statically: the zip
  # needs no DLL beside them.
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
  # Debian's name of the architecture: the .deb's field and its file name.
  set(debian_architectures "x86_64=amd64" "amd64=amd64" "aarch64=arm64" "arm64=arm64" "i386=i386" "i486=i386"
                           "i586=i386" "i686=i386" "armv7l=armhf" "armv7=armhf" "arm=armhf" "s390x=s390x"
                           "ppc64le=ppc64el" "riscv64=riscv64")
  foreach(pair IN LISTS debian_architectures)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 processor)
    if(processor STREQUAL CMAKE_SYSTEM_PROCESSOR)
      list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    endif()
  endforeach()
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/wrights")
find_program(WRIGHTS_DPKG dpkg)
find_program(WRIGHTS_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(WRIGHTS_DPKG_DEB dpkg-deb)
mark_as_advanced(WRIGHTS_DPKG WRIGHTS_DPKG_SHLIBDEPS WRIGHTS_DPKG_DEB)
if(WRIGHTS_DPKG AND WRIGHTS_DPKG_DEB AND NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  list(APPEND CPACK_GENERATOR DEB)
  if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps reads this machine's libraries, not the target's: the
    # packages any Debian system of the target has, stated.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
    if(WRIGHTS_HAVE_PNG)
      string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libpng16-16")
    endif()
  elseif(WRIGHTS_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  elseif(WRIGHTS_HAVE_PNG)
    # The runtime package is whichever one holds the library linked.
    get_filename_component(png_library "${PNG_LIBRARY_RELEASE}" REALPATH)
    if(NOT png_library)
      get_filename_component(png_library "${PNG_LIBRARY}" REALPATH)
    endif()
    execute_process(COMMAND ${WRIGHTS_DPKG} -S "${png_library}" OUTPUT_VARIABLE png_owner ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE "[:,].*" "" png_package "${png_owner}")
    if(NOT png_package)
      set(png_package libpng16-16)
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${png_package}")
    message(STATUS "the .deb depends on ${png_package} alone: dpkg-shlibdeps (dpkg-dev) is missing")
  endif()
  # CPack writes no Multi-Arch field: the .deb gets it once made.
  set(WRIGHTS_DPKG_DEB_PROGRAM "${WRIGHTS_DPKG_DEB}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wrights_multiarch.cmake.in ${PROJECT_BINARY_DIR}/wrights_multiarch.cmake
                 @ONLY)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/wrights_multiarch.cmake)
endif()
# The changelog, compressed as Debian keeps it, with no time of its own.
file(ARCHIVE_CREATE OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz PATHS ${PROJECT_SOURCE_DIR}/doc/changelog FORMAT raw
     COMPRESSION GZip MTIME 0)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The source package is the checkout as a user clones it: no build tree
# (build*/, or the files of one), no version control.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME wrights-${PROJECT_VERSION}-source)
# ("[.]" for a dot: CPack's own file reads the patterns again, escapes and
# all.)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/[.]git$" "/build[^/]*/" "/_CPack_Packages/" "/CMakeFiles/"
    "/CMakeCache[.]txt$" "[.]work-" "~$")
include(CPack)
