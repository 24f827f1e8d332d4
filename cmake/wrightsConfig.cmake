# find_package(wrights 1 CONFIG REQUIRED) gives the imported programs
# wrights::lorewright and wrights::sheetwright and the functions
# lorewright_add_encyclopedia and sheetwright_add_tileset.
include("${CMAKE_CURRENT_LIST_DIR}/wrightsTargets.cmake")
# The functions keep the policies they were written for, whatever the
# game's own cmake_minimum_required.
cmake_policy(PUSH)
cmake_policy(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/wrights.cmake")
cmake_policy(POP)
