# The language level, code generation and build accelerators that every target shares.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

add_compile_options(-Wall -Wextra)
if(KELM_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()

# GCC 12 sees impossible overlaps and bounds in inlined std::string code (its bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()

# Nobody reads errno or the exception flags after arithmetic, and saying so lets square roots and
# comparisons vectorise. No value changes, NaN included. Without contraction every instruction set
# gives the same pixels.
add_compile_options(-fno-math-errno -fno-trapping-math -ffp-contract=off)

if(KELM_SANITIZERS)
    add_compile_options(-fsanitize=${KELM_SANITIZERS} -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${KELM_SANITIZERS})
    add_compile_definitions(KELM_SANITIZED)
endif()

find_program(KELM_CCACHE ccache)
if(KELM_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KELM_CCACHE})
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold KELM_HAS_MOLD)
if(KELM_HAS_MOLD)
    add_link_options(-fuse-ld=mold)
endif()
