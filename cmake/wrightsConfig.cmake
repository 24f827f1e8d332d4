# find_package(wrights 1 CONFIG REQUIRED [COMPONENTS lorewright sheetwright sheetview])
# gives the imported programs wrights::lorewright and wrights::sheetwright
# (and wrights::sheetview where the package was built with PNG support)
# and the functions lorewright_add_encyclopedia and sheetwright_add_tileset.
include("${CMAKE_CURRENT_LIST_DIR}/wrightsTargets.cmake")
# A component is found when its program is in the package.
foreach(component IN LISTS wrights_FIND_COMPONENTS)
  if(TARGET wrights::${component})
    set(wrights_${component}_FOUND TRUE)
  else()
    set(wrights_${component}_FOUND FALSE)
    if(wrights_FIND_REQUIRED_${component})
      set(wrights_FOUND FALSE)
      if(component STREQUAL "sheetview")
        set(wrights_NOT_FOUND_MESSAGE "this wrights was built without PNG support, so it has no sheetview")
      else()
        set(wrights_NOT_FOUND_MESSAGE "wrights has no component ${component}")
      endif()
    endif()
  endif()
endforeach()
# The functions keep the policies they were written for, whatever the
# game's own cmake_minimum_required.
cmake_policy(PUSH)
cmake_policy(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/wrights.cmake")
cmake_policy(POP)
