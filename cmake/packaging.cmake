# What `cpack` makes of a build: a .tar.gz everywhere, and a .deb where
# dpkg is.  Name and version are the project's; the .deb depends on the
# package that holds the libpng the build found, and on nothing where the
# build has no PNG support.
set(CPACK_PACKAGE_NAME wrights)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Build-time code generators: lorewright compiles an encyclopedia, sheetwright converts tile sheets")
set(CPACK_PACKAGE_CONTACT "wrights maintainers <wrights@localhost>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
find_program(WRIGHTS_DPKG dpkg)
mark_as_advanced(WRIGHTS_DPKG)
if(WRIGHTS_DPKG)
  list(APPEND CPACK_GENERATOR DEB)
  if(WRIGHTS_HAVE_PNG)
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
  endif()
endif()
# The source package is the checkout as a user clones it: no build tree
# (build*/, or the files of one), no version control.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME wrights-${PROJECT_VERSION}-source)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build[^/]*/" "/_CPack_Packages/" "/CMakeFiles/"
    "/CMakeCache\\.txt$" "\\.work-" "~$")
include(CPack)
