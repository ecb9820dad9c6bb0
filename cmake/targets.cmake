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

    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})

    # Compiling never waits for the libraries below; only linking does.
    set_target_properties(${name} PROPERTIES OPTIMIZE_DEPENDENCIES ON)
endfunction()

# kelm_add_qt_sources(<target> [RESOURCES <file>...])
# Runs Qt's meta-object compiler over the target's headers, and compiles resources into it.
function(kelm_add_qt_sources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "RESOURCES")
    target_sources(${target} PRIVATE ${arg_RESOURCES})
    target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON AUTOGEN_ORIGIN_DEPENDS OFF
        AUTORCC_OPTIONS "--format-version;1")
endfunction()

# kelm_export_only(<target> <symbol>...)
# Has a shared library export these C functions, wherever they are defined, and nothing else.
function(kelm_export_only target)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(CONFIGURE OUTPUT ${script} CONTENT "{ global: @ARGN@; local: *; };\n" @ONLY)
    list(TRANSFORM ARGN PREPEND "LINKER:--undefined=" OUTPUT_VARIABLE wanted)
    target_link_options(${target} PRIVATE LINKER:--version-script=${script} ${wanted})
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${script})

    # A sanitizer's run-time library comes with the program that loads this one.
    if(NOT KELM_SANITIZERS)
        target_link_options(${target} PRIVATE LINKER:--no-undefined)
    endif()
endfunction()
