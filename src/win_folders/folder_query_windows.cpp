#include <windows.h>

#include <shlobj.h>

#include "win_folders/folder_query.h"

// Kept apart from win_folders.h: <shlobj.h> defines the CSIDL_* names as macros.
namespace win_folders {

std::int32_t query_shell_folder(int csidl, char16_t* buffer) {
    const HRESULT result =
        SHGetFolderPathW(nullptr, csidl, nullptr, 0, reinterpret_cast<wchar_t*>(buffer));
    return static_cast<std::int32_t>(result);
}

}  // namespace win_folders
