# The example game installed beside the manual, so that a user with only
# the package has a game to build: examples/game, with the bundled
# encyclopedia and its keys, and the program that draws the sheets.
set(example_dir ${CMAKE_INSTALL_DOCDIR}/example)
install(FILES examples/game/CMakeLists.txt examples/game/main.cpp examples/encyclopedia.txt examples/glbdef.h
        DESTINATION ${example_dir})
install(FILES examples/make_example_images.cpp tests/bitmap.h tests/pngfile.h DESTINATION ${example_dir}/art)
# The recipes for other build systems, each a small game of its own.
foreach(system make meson)
  install(DIRECTORY examples/${system}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/example-${system})
endforeach()
# A pkg-config file that names the programs, for build systems that look
# there (pkg-config --variable=lorewright wrights), wherever the package
# stands.
set(wrights_pc_programs "")
foreach(program ${programs})
  string(APPEND wrights_pc_programs "${program}=\${bindir}/${program}${CMAKE_EXECUTABLE_SUFFIX}\n")
endforeach()
file(RELATIVE_PATH wrights_pc_prefix "/${CMAKE_INSTALL_DATADIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" wrights_pc_prefix "${wrights_pc_prefix}")
configure_file(cmake/wrights.pc.in ${PROJECT_BINARY_DIR}/wrights.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/wrights.pc DESTINATION ${CMAKE_INSTALL_DATADIR}/pkgconfig)
