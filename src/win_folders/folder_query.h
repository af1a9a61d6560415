#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/scoped_override.h"

// The seam between the special-folder logic and the shell.
namespace win_folders {

// MAX_PATH: the buffer the shell writes into is never enlarged.
inline constexpr std::size_t max_path = 260;

// SHGetFolderPathW(no window, csidl, current user, current path, buffer): the shell's HRESULT.
// The buffer holds max_path zero-filled UTF-16 units.
using FolderQuery = std::function<std::int32_t(int csidl, char16_t* buffer)>;

// The shell's own SHGetFolderPathW (defined per platform; elsewhere than Windows it throws
// common::ImportError, as there is no shell to ask).
std::int32_t query_shell_folder(int csidl, char16_t* buffer);

// The query _get_path_buf uses: the innermost live ScopedFolderQuery's, else the shell's.
std::int32_t query_folder(int csidl, char16_t* buffer);

// For tests: answers folder queries with another function while alive. Nests like a scope.
class ScopedFolderQuery : public common::ScopedOverride<FolderQuery> {
public:
    explicit ScopedFolderQuery(FolderQuery query);
};

}  // namespace win_folders
