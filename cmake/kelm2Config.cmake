# kelm2::kelm2 is the frame buffer. kelm2::image has the pool, the strings and the image in memory,
# and kelm2::imagefiles adds the file formats. The headers need C++20.

include(${CMAKE_CURRENT_LIST_DIR}/dependencies.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/kelm2Targets.cmake)
