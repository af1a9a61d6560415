# Cross-compiling for Windows with mingw-w64 (posix threads).
# Set BRENVIK_MINGW_TRIPLET to x86_64-w64-mingw32 or i686-w64-mingw32 before using this file.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT BRENVIK_MINGW_TRIPLET)
    set(BRENVIK_MINGW_TRIPLET "$ENV{BRENVIK_MINGW_TRIPLET}")
endif()
if(BRENVIK_MINGW_TRIPLET MATCHES "^x86_64")
    set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
    set(CMAKE_SYSTEM_PROCESSOR x86)
endif()
# try_compile projects read this file again and need the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRENVIK_MINGW_TRIPLET)

set(CMAKE_C_COMPILER ${BRENVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRENVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BRENVIK_MINGW_TRIPLET}-windres)

# The cross-built libraries (made by scripts/setup.sh) live in a cache folder outside
# the compiler's own root, one link per library pointing at its current build.
if(NOT BRENVIK_CACHE)
    if(DEFINED ENV{BRENVIK_CACHE})
        set(BRENVIK_CACHE "$ENV{BRENVIK_CACHE}")
    else()
        set(BRENVIK_CACHE /var/cache/brenvik)
    endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRENVIK_CACHE)
set(CMAKE_FIND_ROOT_PATH
    /usr/${BRENVIK_MINGW_TRIPLET}
    ${BRENVIK_CACHE}/${BRENVIK_MINGW_TRIPLET}/googletest
    ${BRENVIK_CACHE}/${BRENVIK_MINGW_TRIPLET}/wxwidgets
    ${BRENVIK_CACHE}/${BRENVIK_MINGW_TRIPLET}/yaml-cpp)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
