#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"

// The Windows shell's special folders, asked of SHGetFolderPathW one CSIDL at a time.
// Every getter answers the folder as UTF-8 text or throws WinFoldersError; nothing is cached.
namespace win_folders {

// "Failed to retrieve windows path: %s", with the shell's HRESULT as a signed number.
// S_FALSE (1), a valid folder that does not exist on this machine, counts as a failure too.
class WinFoldersError : public common::Error {
public:
    using Error::Error;
};

// The shell's published CSIDL values. A namespace of constants, never instantiated.
struct PathConstants {
    PathConstants() = delete;

    static constexpr int CSIDL_DESKTOP = 0;
    static constexpr int CSIDL_PROGRAMS = 2;
    static constexpr int CSIDL_PERSONAL = 5;
    static constexpr int CSIDL_FAVORITES = 6;
    static constexpr int CSIDL_STARTUP = 7;
    static constexpr int CSIDL_RECENT = 8;
    static constexpr int CSIDL_SENDTO = 9;
    static constexpr int CSIDL_BITBUCKET = 10;
    static constexpr int CSIDL_STARTMENU = 11;
    static constexpr int CSIDL_MYDOCUMENTS = 12;  // not CSIDL_PERSONAL
    static constexpr int CSIDL_MYMUSIC = 13;
    static constexpr int CSIDL_MYVIDEO = 14;
    static constexpr int CSIDL_DESKTOPDIRECTORY = 16;
    static constexpr int CSIDL_DRIVES = 17;
    static constexpr int CSIDL_NETWORK = 18;
    static constexpr int CSIDL_NETHOOD = 19;
    static constexpr int CSIDL_FONTS = 20;
    static constexpr int CSIDL_TEMPLATES = 21;
    static constexpr int CSIDL_COMMON_STARTMENU = 22;
    static constexpr int CSIDL_COMMON_PROGRAMS = 23;
    static constexpr int CSIDL_COMMON_STARTUP = 24;
    static constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
    static constexpr int CSIDL_APPDATA = 26;
    static constexpr int CSIDL_PRINTHOOD = 27;
    static constexpr int CSIDL_LOCAL_APPDATA = 28;
    static constexpr int CSIDL_ALTSTARTUP = 29;
    static constexpr int CSIDL_COMMON_ALTSTARTUP = 30;
    static constexpr int CSIDL_COMMON_FAVORITES = 31;
    static constexpr int CSIDL_INTERNET_CACHE = 32;
    static constexpr int CSIDL_COOKIES = 33;
    static constexpr int CSIDL_HISTORY = 34;
    static constexpr int CSIDL_COMMON_APPDATA = 35;
    static constexpr int CSIDL_WINDOWS = 36;
    static constexpr int CSIDL_SYSTEM = 37;
    static constexpr int CSIDL_PROGRAM_FILES = 38;
    static constexpr int CSIDL_MYPICTURES = 39;
    static constexpr int CSIDL_PROFILE = 40;
    static constexpr int CSIDL_SYSTEMX86 = 41;
    static constexpr int CSIDL_PROGRAM_FILESX86 = 42;
    static constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;
    static constexpr int CSIDL_PROGRAM_FILES_COMMONX86 = 44;
    static constexpr int CSIDL_COMMON_TEMPLATES = 45;
    static constexpr int CSIDL_COMMON_DOCUMENTS = 46;
    static constexpr int CSIDL_COMMON_ADMINTOOLS = 47;
    static constexpr int CSIDL_ADMINTOOLS = 48;
    static constexpr int CSIDL_CONNECTIONS = 49;
    static constexpr int CSIDL_COMMON_MUSIC = 53;
    static constexpr int CSIDL_COMMON_PICTURES = 54;
    static constexpr int CSIDL_COMMON_VIDEO = 55;
    static constexpr int CSIDL_RESOURCES = 56;
    static constexpr int CSIDL_RESOURCES_LOCALIZED = 57;
    static constexpr int CSIDL_COMMON_OEM_LINKS = 58;
    static constexpr int CSIDL_CDBURN_AREA = 59;
    static constexpr int CSIDL_COMPUTERSNEARME = 61;
};

inline constexpr const char* version = "0.2";
inline constexpr const char* description = "Retrieves common Windows system paths as Unicode strings";

std::string get_local_appdata();
std::string get_appdata();
std::string get_desktop();
std::string get_programs();
std::string get_admin_tools();
std::string get_common_admin_tools();
std::string get_common_appdata();
std::string get_common_documents();
std::string get_cookies();
std::string get_history();
std::string get_internet_cache();
std::string get_my_pictures();
std::string get_personal();
std::string get_program_files();
std::string get_program_files_common();
std::string get_system();
std::string get_windows();
std::string get_favorites();
std::string get_startup();
std::string get_recent();

// The user's documents folder: the same operation as get_personal under a second name.
inline constexpr auto get_my_documents = &get_personal;

// The steps every getter takes: ask the shell with a MAX_PATH buffer, then check its answer.
std::string _get_path_buf(int csidl);
std::int32_t _err_unless_zero(std::int32_t result);

}  // namespace win_folders
