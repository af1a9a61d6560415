# toml++ as the target brenvik::tomlplusplus, when BRENVIK_WITH_TOML is on.
# Linux links Debian's compiled library through its CMake package. The Windows builds take
# its header-only form through a folder of the build tree that holds nothing but a link to
# the headers: /usr/include itself must stay off the mingw include path, where glibc's
# headers would shadow the Windows ones.
include_guard(GLOBAL)

option(BRENVIK_WITH_TOML "Build the TOML settings store with the toml++ library" ON)
if(NOT BRENVIK_WITH_TOML)
    return()
endif()

add_library(brenvik_tomlplusplus INTERFACE)
add_library(brenvik::tomlplusplus ALIAS brenvik_tomlplusplus)
if(BRENVIK_PLATFORM STREQUAL "windows")
    find_path(BRENVIK_TOMLPLUSPLUS_ROOT toml++/toml.h
        PATHS /usr/include
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
        REQUIRED)
    set(tomlplusplus_include "${CMAKE_BINARY_DIR}/deps/tomlplusplus/include")
    file(MAKE_DIRECTORY "${tomlplusplus_include}")
    file(CREATE_LINK "${BRENVIK_TOMLPLUSPLUS_ROOT}/toml++" "${tomlplusplus_include}/toml++" SYMBOLIC)
    target_include_directories(brenvik_tomlplusplus SYSTEM INTERFACE "${tomlplusplus_include}")
    target_compile_definitions(brenvik_tomlplusplus INTERFACE TOML_HEADER_ONLY=1)
else()
    find_package(tomlplusplus 3.3 REQUIRED)
    target_link_libraries(brenvik_tomlplusplus INTERFACE tomlplusplus::tomlplusplus)
endif()
