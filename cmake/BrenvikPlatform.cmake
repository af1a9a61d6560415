# Which platform files a component compiles, and how the toolkit and the test framework are found.
#   BRENVIK_PLATFORM: "windows" or "linux"; component folders pick their *_windows.cpp / *_linux.cpp by it.
#   brenvik::wx: the toolkit (wxGTK from Debian on Linux, the cross-built static wxMSW on Windows).

if(WIN32)
    set(BRENVIK_PLATFORM windows)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(BRENVIK_PLATFORM linux)
else()
    message(FATAL_ERROR "Brenvik builds for Windows and Linux, not for ${CMAKE_SYSTEM_NAME}")
endif()

add_library(brenvik_wx INTERFACE)
add_library(brenvik::wx ALIAS brenvik_wx)
if(BRENVIK_PLATFORM STREQUAL "windows")
    set(wxWidgets_USE_STATIC ON)
    find_package(wxWidgets 3.2 CONFIG REQUIRED COMPONENTS core base)
    target_link_libraries(brenvik_wx INTERFACE wx::core wx::base)
else()
    find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
    target_include_directories(brenvik_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(brenvik_wx INTERFACE ${wxWidgets_DEFINITIONS})
    target_compile_options(brenvik_wx INTERFACE ${wxWidgets_CXX_FLAGS})
    target_link_libraries(brenvik_wx INTERFACE ${wxWidgets_LIBRARIES})
endif()

if(BRENVIK_PLATFORM STREQUAL "windows")
    # One self-contained .exe: no mingw runtime DLLs beside it.
    add_link_options(-static)
    add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0600)
endif()
