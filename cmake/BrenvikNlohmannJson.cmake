# nlohmann-json, header-only, as the target brenvik::nlohmann_json.
# Linux takes Debian's CMake package. The Windows builds take the same headers through a folder
# of the build tree that holds nothing but a link to them: /usr/include itself must stay off the
# mingw include path, where glibc's headers would shadow the Windows ones.
include_guard(GLOBAL)

add_library(brenvik_nlohmann_json INTERFACE)
add_library(brenvik::nlohmann_json ALIAS brenvik_nlohmann_json)
if(BRENVIK_PLATFORM STREQUAL "windows")
    find_path(BRENVIK_NLOHMANN_JSON_ROOT nlohmann/json.hpp
        PATHS /usr/include
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
        REQUIRED)
    set(nlohmann_json_include "${CMAKE_BINARY_DIR}/deps/nlohmann-json/include")
    file(MAKE_DIRECTORY "${nlohmann_json_include}")
    file(CREATE_LINK "${BRENVIK_NLOHMANN_JSON_ROOT}/nlohmann" "${nlohmann_json_include}/nlohmann" SYMBOLIC)
    target_include_directories(brenvik_nlohmann_json SYSTEM INTERFACE "${nlohmann_json_include}")
else()
    find_package(nlohmann_json 3.11 REQUIRED)
    target_link_libraries(brenvik_nlohmann_json INTERFACE nlohmann_json::nlohmann_json)
endif()
