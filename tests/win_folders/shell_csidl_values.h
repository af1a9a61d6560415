#pragma once

#include <map>
#include <string>

// Every CSIDL name win_folders::PathConstants publishes. The shell's header defines the same
// names as macros, so one file cannot name both; each side builds its table from this list.
// clang-format off
#define BRENVIK_CSIDL_NAMES(X)                                                                               \
    X(CSIDL_DESKTOP) X(CSIDL_PROGRAMS) X(CSIDL_PERSONAL) X(CSIDL_FAVORITES) X(CSIDL_STARTUP)                 \
    X(CSIDL_RECENT) X(CSIDL_SENDTO) X(CSIDL_BITBUCKET) X(CSIDL_STARTMENU) X(CSIDL_MYDOCUMENTS)               \
    X(CSIDL_MYMUSIC) X(CSIDL_MYVIDEO) X(CSIDL_DESKTOPDIRECTORY) X(CSIDL_DRIVES) X(CSIDL_NETWORK)             \
    X(CSIDL_NETHOOD) X(CSIDL_FONTS) X(CSIDL_TEMPLATES) X(CSIDL_COMMON_STARTMENU)                             \
    X(CSIDL_COMMON_PROGRAMS) X(CSIDL_COMMON_STARTUP) X(CSIDL_COMMON_DESKTOPDIRECTORY) X(CSIDL_APPDATA)       \
    X(CSIDL_PRINTHOOD) X(CSIDL_LOCAL_APPDATA) X(CSIDL_ALTSTARTUP) X(CSIDL_COMMON_ALTSTARTUP)                 \
    X(CSIDL_COMMON_FAVORITES) X(CSIDL_INTERNET_CACHE) X(CSIDL_COOKIES) X(CSIDL_HISTORY)                      \
    X(CSIDL_COMMON_APPDATA) X(CSIDL_WINDOWS) X(CSIDL_SYSTEM) X(CSIDL_PROGRAM_FILES) X(CSIDL_MYPICTURES)      \
    X(CSIDL_PROFILE) X(CSIDL_SYSTEMX86) X(CSIDL_PROGRAM_FILESX86) X(CSIDL_PROGRAM_FILES_COMMON)              \
    X(CSIDL_PROGRAM_FILES_COMMONX86) X(CSIDL_COMMON_TEMPLATES) X(CSIDL_COMMON_DOCUMENTS)                     \
    X(CSIDL_COMMON_ADMINTOOLS) X(CSIDL_ADMINTOOLS) X(CSIDL_CONNECTIONS) X(CSIDL_COMMON_MUSIC)                \
    X(CSIDL_COMMON_PICTURES) X(CSIDL_COMMON_VIDEO) X(CSIDL_RESOURCES) X(CSIDL_RESOURCES_LOCALIZED)           \
    X(CSIDL_COMMON_OEM_LINKS) X(CSIDL_CDBURN_AREA) X(CSIDL_COMPUTERSNEARME)
// clang-format on

// Each name of the list with the value the shell's header (shlobj.h) gives it.
std::map<std::string, int> shell_header_csidl_values();
