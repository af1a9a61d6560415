# yaml-cpp as the target brenvik::yaml_cpp, when BRENVIK_WITH_YAML is on.
# Linux links Debian's library through its CMake package; the Windows builds link the static
# library that scripts/setup.sh cross-builds from Debian's source package into the library
# cache, which the mingw toolchain file puts on the find root path. yaml-cpp 0.7 names its
# target yaml-cpp, 0.8 yaml-cpp::yaml-cpp.
include_guard(GLOBAL)

option(BRENVIK_WITH_YAML "Build the YAML settings store with the yaml-cpp library" ON)
if(NOT BRENVIK_WITH_YAML)
    return()
endif()

find_package(yaml-cpp 0.7 CONFIG REQUIRED)
add_library(brenvik_yaml_cpp INTERFACE)
add_library(brenvik::yaml_cpp ALIAS brenvik_yaml_cpp)
if(TARGET yaml-cpp::yaml-cpp)
    target_link_libraries(brenvik_yaml_cpp INTERFACE yaml-cpp::yaml-cpp)
else()
    target_link_libraries(brenvik_yaml_cpp INTERFACE yaml-cpp)
endif()
