#include <windows.h>

#include <optional>
#include <string>

#include "common/error.h"
#include "common/executable_path.h"
#include "common/repr.h"
#include "common/utf_windows.h"
#include "settings_files/file_io_windows.h"
#include "settings_files/pending_file_windows.h"
#include "settings_files/platform_files.h"

namespace settings_files {

std::string read_whole_file(const std::string& path) {
    const std::wstring wide_path = common::to_wide(path);
    const HANDLE handle =
        CreateFileW(wide_path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw_windows_error(GetLastError(), path);
    }
    // A device or a pipe is no settings file: reading one could wait, or never end.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        throw_not_regular_file(path);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &count, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(handle);
            throw_windows_error(error, path);
        }
        if (count == 0) {
            break;
        }
        bytes.append(buffer, count);
    }
    CloseHandle(handle);
    return bytes;
}

std::unique_ptr<PendingFile> create_pending_file(const std::string& target) {
    return std::make_unique<WindowsPendingFile>(target);
}

namespace {

// The identity of an existing file or folder, or nothing when it cannot be opened.
std::optional<BY_HANDLE_FILE_INFORMATION> file_identity(const std::wstring& path, DWORD& error) {
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    error = known ? ERROR_SUCCESS : GetLastError();
    CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    return information;
}

}  // namespace

bool copy_file_with_metadata(const std::string& from, const std::string& to) {
    const std::wstring wide_from = common::to_wide(from);
    DWORD error = ERROR_SUCCESS;
    const std::optional<BY_HANDLE_FILE_INFORMATION> source = file_identity(wide_from, error);
    if (!source) {
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return false;
        }
        throw_windows_error(error, from);
    }
    if (source->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw_windows_error(ERROR_ACCESS_DENIED, from);
    }
    // The copy takes the place of what `to` names: were it the file itself, the file would
    // then be deleted as its own backup.
    const std::optional<BY_HANDLE_FILE_INFORMATION> target = file_identity(common::to_wide(to), error);
    if (target && target->dwVolumeSerialNumber == source->dwVolumeSerialNumber &&
        target->nFileIndexHigh == source->nFileIndexHigh && target->nFileIndexLow == source->nFileIndexLow) {
        throw common::OSError(common::repr(from) + " and " + common::repr(to) + " are the same file");
    }
    WindowsPendingFile copy(to);
    copy.keep_attributes(source->dwFileAttributes);
    copy.write(read_whole_file(from));
    copy.copy_times(source->ftLastAccessTime, source->ftLastWriteTime);
    copy.commit();
    return true;
}

void remove_existing_file(const std::string& path) {
    // A file that another process is deleting refuses to be opened or deleted (access denied)
    // until its last handle closes; it is then gone, and its removal fails as not found.
    const std::wstring wide_path = common::to_wide(path);
    if (!retried_while_in_use([&] { return DeleteFileW(wide_path.c_str()) != 0; })) {
        throw_windows_error(GetLastError(), path);
    }
}

std::string program_folder() {
    const std::string path = common::executable_path();
    const std::size_t separator = last_separator(path);
    if (separator == std::string::npos) {
        return std::string();
    }
    // "C:" alone would name the drive's current folder, not its root.
    const bool drive_root = separator == 2 && path[1] == ':';
    return path.substr(0, drive_root ? separator + 1 : separator);
}

}  // namespace settings_files
