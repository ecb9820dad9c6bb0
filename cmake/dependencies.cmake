# The packages below the image files, which a host links too. scripts/setup.sh installs them;
# nothing is vendored or downloaded.

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(JsonCpp REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(OpenEXR REQUIRED IMPORTED_TARGET OpenEXR>=3)

# These two come without a usable package description.
if(NOT TARGET RapidJSON::RapidJSON)
    find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
    add_library(RapidJSON::RapidJSON INTERFACE IMPORTED)
    target_include_directories(RapidJSON::RapidJSON INTERFACE ${RAPIDJSON_INCLUDE_DIR})
endif()

if(NOT TARGET FarmHash::FarmHash)
    find_library(FARMHASH_LIBRARY farmhash REQUIRED)
    add_library(FarmHash::FarmHash UNKNOWN IMPORTED)
    set_target_properties(FarmHash::FarmHash PROPERTIES IMPORTED_LOCATION ${FARMHASH_LIBRARY})
endif()
