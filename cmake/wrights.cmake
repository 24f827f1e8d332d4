# The two build steps a game uses:
#
#   lorewright_add_encyclopedia(<target> <source> [OUTPUT_DIRECTORY <dir>] [NAMESPACE <name>] [BIDI any|unpaired]
#                               [SCOPE PUBLIC|PRIVATE|INTERFACE] [OUTPUT_VARIABLE <var>]
#                               [INSTALL_DESTINATION <dir>] [DEPENDS <targets or files>...] [STRICT] [INDEX])
#   sheetwright_add_tileset(<target> <images directory> [OUTPUT_DIRECTORY <dir>] [NAMESPACE <name>]
#                           [HEADER <name>] [SHEETS <files>...] [SCOPE PUBLIC|PRIVATE|INTERFACE]
#                           [OUTPUT_VARIABLE <var>] [INSTALL_DESTINATION <dir>]
#                           [DEPENDS <targets or files>...] [STRICT] [PREVIEW]
#                           [ARRAYS classic|strings])
#
# Each adds a custom command that runs the program (wrights::lorewright,
# wrights::sheetwright, and for PREVIEW wrights::sheetview) through a small
# script of this directory, driven by a custom target of its own, and adds
# what it writes to <target>.  Call them in the directory that creates
# <target>: a generated source is known only there.  One asset converted
# for two targets of one directory is converted once, for both.  At the
# end of the configuration, every program is checked to hold at most one
# encyclopedia and one tile set of each NAMESPACE.

# The scripts that run the programs stand beside this file.
set_property(GLOBAL PROPERTY WRIGHTS_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/wrights_work.cmake")
# What the two functions share while configuring, and each function.
include("${CMAKE_CURRENT_LIST_DIR}/wrights_configure.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/lorewright_add.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/sheetwright_add.cmake")
