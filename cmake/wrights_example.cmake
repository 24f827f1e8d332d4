# The example game installed beside the manual, so that a user with only
# the package has a game to build: examples/game, with the bundled
# encyclopedia and its keys, and the program that draws the sheets.
set(example_dir ${CMAKE_INSTALL_DOCDIR}/example)
install(FILES examples/game/CMakeLists.txt examples/game/main.cpp examples/encyclopedia.txt examples/glbdef.h
        DESTINATION ${example_dir})
install(FILES examples/make_example_images.cpp tests/bitmap.h tests/pngfile.h DESTINATION ${example_dir}/art)
