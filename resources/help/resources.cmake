# The README, shown by Help when no help file lies beside the program.
orvek_resource(HELP_RES 1 ${CMAKE_CURRENT_LIST_DIR}/../../README.md)
