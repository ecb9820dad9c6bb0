# How a folder of sources becomes a target.

# Sets `result` to the sources and headers below the given folders.
function(kelm_list_sources result)
    list(TRANSFORM ARGN APPEND "/*.cpp" OUTPUT_VARIABLE sourcePatterns)
    list(TRANSFORM ARGN APPEND "/*.h" OUTPUT_VARIABLE headerPatterns)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${sourcePatterns} ${headerPatterns})
    set(${result} ${files} PARENT_SCOPE)
endfunction()

# kelm_add_library(<name> FOLDERS <folder>... [PUBLIC <library>...] [PRIVATE <library>...])
function(kelm_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;PUBLIC;PRIVATE")
    kelm_list_sources(sources ${arg_FOLDERS})

    add_library(${name} STATIC)
    target_sources(${name} PRIVATE ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})

    # Compiling never waits for the libraries below; only linking does.
    set_target_properties(${name} PROPERTIES OPTIMIZE_DEPENDENCIES ON)
endfunction()
