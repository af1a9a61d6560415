# Helpers shared by every component and test folder.

set(BRENVIK_SOURCE_ROOT "${PROJECT_SOURCE_DIR}/src")

function(brenvik_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# The common sources plus those of the platform being built; platform files are chosen here,
# never by #ifdef.
function(brenvik_platform_sources out common linux windows)
    if(BRENVIK_PLATFORM STREQUAL "windows")
        set(${out} ${common} ${windows} PARENT_SCOPE)
    else()
        set(${out} ${common} ${linux} PARENT_SCOPE)
    endif()
endfunction()

# brenvik_component(NAME SOURCES files... [LINUX files...] [WINDOWS files...] [DEPENDS targets...])
# One static library per folder of src/.
function(brenvik_component name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINUX;WINDOWS;DEPENDS" ${ARGN})
    brenvik_platform_sources(sources "${ARG_SOURCES}" "${ARG_LINUX}" "${ARG_WINDOWS}")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${BRENVIK_SOURCE_ROOT}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    brenvik_warnings(${name})
endfunction()

# brenvik_test(NAME SOURCES files... [LINUX files...] [WINDOWS files...] [DEPENDS targets...]
#              [WINDOWED] [RUN_SERIAL] [TIMEOUT seconds] [ENVIRONMENT NAME=value...])
# A GoogleTest program whose cases CTest lists one by one. WINDOWED programs need an X display:
# on Linux they run inside the one the test command started, or under a private Xvfb of their
# own; under the win64 preset every program runs through Wine in the Wine session's display
# (see cmake/wine-test-run, cmake/wine-run and cmake/wine-session).
function(brenvik_test name)
    cmake_parse_arguments(ARG "WINDOWED;RUN_SERIAL" "TIMEOUT" "SOURCES;LINUX;WINDOWS;DEPENDS;ENVIRONMENT" ${ARGN})
    brenvik_platform_sources(sources "${ARG_SOURCES}" "${ARG_LINUX}" "${ARG_WINDOWS}")
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} brenvik_test_support brenvik::gtest_main)
    brenvik_warnings(${name})
    if(NOT BRENVIK_RUN_TESTS)
        return()
    endif()

    set(launcher ${BRENVIK_GTEST_EMULATOR})
    set(labels unit)
    if(ARG_WINDOWED)
        list(PREPEND launcher ${BRENVIK_DISPLAY_LAUNCHER})
        set(labels windowed)
    endif()
    if(launcher)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    set(properties LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT})
    if(ARG_RUN_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    # BRENVIK_TEST_ENVIRONMENT: what every test of the platform runs with (tests/CMakeLists.txt).
    set(environment ${ARG_ENVIRONMENT} ${BRENVIK_TEST_ENVIRONMENT})
    if(environment)
        list(APPEND properties ENVIRONMENT "${environment}")
    endif()
    if(BRENVIK_TEST_FIXTURES)
        list(APPEND properties FIXTURES_REQUIRED ${BRENVIK_TEST_FIXTURES})
    endif()
    # Test names start with their program's name, so `ctest -R hotkeys` finds a folder's tests.
    gtest_discover_tests(${name}
        TEST_PREFIX "${name}."
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        PROPERTIES ${properties})
endfunction()
