# find_package(wrights 1 CONFIG REQUIRED) gives the imported programs
# wrights::lorewright and wrights::sheetwright and the functions
# lorewright_add_encyclopedia and sheetwright_add_tileset.
include("${CMAKE_CURRENT_LIST_DIR}/wrightsTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/wrights.cmake")
