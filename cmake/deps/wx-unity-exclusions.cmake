# Passed to wxWidgets' own CMake build as CMAKE_PROJECT_INCLUDE.
# These wx sources clash with their neighbours when merged into one unity batch
# (duplicate file-local helpers and macros), so they are compiled on their own.
# The targets exist only at the end of wx's configure, hence the deferred call.

function(brenvik_wx_keep_out_of_unity)
    set(sources
        src/common/datetimefmt.cpp
        src/common/string.cpp
        src/common/strvararg.cpp
        src/common/strconv.cpp
        src/common/tarstrm.cpp
        src/common/time.cpp
        src/generic/srchctlg.cpp
        src/msw/filedlg.cpp
        src/msw/toolbar.cpp
        src/msw/nonownedwnd.cpp
        src/msw/treectrl.cpp
        src/msw/stdpaths.cpp
        src/msw/textentry.cpp
        src/msw/textctrl.cpp
        src/msw/dirdlg.cpp
        src/msw/graphicsd2d.cpp
        src/msw/taskbarbutton.cpp
        src/msw/choice.cpp
        src/msw/ole/droptgt.cpp
    )
    list(TRANSFORM sources PREPEND "${wxSOURCE_DIR}/")
    foreach(target IN ITEMS wxbase wxcore wxnet wxadv wxmono)
        if(TARGET ${target})
            set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

if(PROJECT_NAME STREQUAL "wxWidgets")
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL brenvik_wx_keep_out_of_unity)
endif()
