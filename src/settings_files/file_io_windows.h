#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

// What the Windows settings files share: failures as the stores report them, whole writes, and
// waiting out another save of the same file.
namespace settings_files {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// "[WinError N] reason: 'path'": common::FileNotFoundError for a missing file or folder,
// common::OSError otherwise.
[[noreturn]] void throw_windows_error(DWORD code, const std::string& path);

// Writes every byte, a MiB at a time.
void write_all(HANDLE handle, std::string_view bytes, const std::string& path);

// The position of a path's last separator, either kind.
std::size_t last_separator(const std::string& path);

// Runs `step` (which answers false with the last error set when it fails) again while it fails
// because another process has the file open, for a second at most: Windows refuses to replace
// a file that another process holds open, and another save of the same file holds it open for
// a moment. Answers the last run's result, with its last error.
bool retried_while_in_use(const std::function<bool()>& step);

}  // namespace settings_files
