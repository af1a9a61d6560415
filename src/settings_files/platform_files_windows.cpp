#include <windows.h>

#include <optional>
#include <string>

#include "common/error.h"
#include "common/executable_path.h"
#include "common/format.h"
#include "common/repr.h"
#include "common/system_message.h"
#include "common/utf_windows.h"
#include "settings_files/pending_names.h"
#include "settings_files/platform_files.h"
#include "settings_files/text_whitespace.h"

namespace settings_files {

namespace {

std::string system_message(DWORD code) {
    std::string message(strip_trailing_white_space(common::system_message(code)));
    if (message.empty()) {
        return "Unknown error";
    }
    if (message.back() == '.') {
        message.pop_back();
    }
    return message;
}

[[noreturn]] void throw_windows_error(DWORD code, const std::string& path) {
    const std::string message = common::format_printf("[WinError %lu] %s: %s", static_cast<unsigned long>(code),
                                                      system_message(code).c_str(), common::repr(path).c_str());
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
        throw common::FileNotFoundError(message);
    }
    throw common::OSError(message);
}

// Writes every byte, a MiB at a time.
void write_all(HANDLE handle, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 1u << 20 ? 1u << 20 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
            throw_windows_error(GetLastError(), path);
        }
        bytes.remove_prefix(written);
    }
}

std::size_t last_separator(const std::string& path) {
    return path.find_last_of("\\/");
}

// Only a regular file or a missing name may be replaced: a device such as "NUL" or "COM1" would
// take no file in its place, and writing into one is not what a save means. A file that could
// not be opened for writing, a read-only one say, keeps its contents with the failure that
// opening it gives.
void check_replaceable(const std::string& target) {
    const std::wstring wide_target = common::to_wide(target);
    constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle =
        CreateFileW(wide_target.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return;  // missing, or unreachable: replacing it reports why
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) {
        throw_not_regular_file(target);
    }
    // Windows refuses to write or replace a read-only file even for an administrator; Wine
    // run by root would not, so the attribute is asked for itself.
    const DWORD attributes = GetFileAttributesW(wide_target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw_windows_error(ERROR_ACCESS_DENIED, target);
    }
    handle = CreateFileW(wide_target.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            throw_windows_error(error, target);
        }
        return;
    }
    CloseHandle(handle);
}

bool process_runs(DWORD id) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's, and running
    }
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

// A kill between creating a temporary file and renaming it leaves the file behind; the next
// pending file of the same target removes such leftovers. Only those whose writer is gone: no
// process of its id runs, and the file is open nowhere (a writer opens it unshared).
void remove_left_temporaries(const std::string& folder, const std::string& name) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(common::to_wide(folder + temporary_stem(name) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::string entry = common::from_wide(found.cFileName);
        const std::optional<unsigned long> writer = temporary_writer(entry, name);
        if (writer && *writer != GetCurrentProcessId() && *writer <= MAXDWORD &&
            !process_runs(static_cast<DWORD>(*writer))) {
            DeleteFileW(common::to_wide(folder + entry).c_str());  // best effort: the save goes on
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

class WindowsPendingFile final : public PendingFile {
public:
    explicit WindowsPendingFile(const std::string& target) : target_(target) {
        check_replaceable(target_);
        const std::size_t separator = last_separator(target);
        const std::string folder = separator == std::string::npos ? std::string() : target.substr(0, separator + 1);
        const std::string name = separator == std::string::npos ? target : target.substr(separator + 1);
        remove_left_temporaries(folder, name);
        for (int attempt = 0;; ++attempt) {
            temporary_ = common::to_wide(folder + temporary_name(name, GetCurrentProcessId(), attempt));
            handle_ = CreateFileW(temporary_.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) {
                break;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS || attempt == 99) {
                throw_windows_error(error, target_);
            }
        }
    }

    ~WindowsPendingFile() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        if (!committed_) {
            DeleteFileW(temporary_.c_str());
        }
    }

    WindowsPendingFile(const WindowsPendingFile&) = delete;
    WindowsPendingFile& operator=(const WindowsPendingFile&) = delete;

    void write(std::string_view bytes) override { write_all(handle_, bytes, target_); }

    // Gives the new file the access and modification times of a source.
    void copy_times(const FILETIME& accessed, const FILETIME& modified) {
        if (!SetFileTime(handle_, nullptr, &accessed, &modified)) {
            throw_windows_error(GetLastError(), target_);
        }
    }

    void commit() override {
        if (!FlushFileBuffers(handle_)) {
            throw_windows_error(GetLastError(), target_);
        }
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(handle)) {
            throw_windows_error(GetLastError(), target_);
        }
        const std::wstring wide_target = common::to_wide(target_);
        if (!MoveFileExW(temporary_.c_str(), wide_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            throw_windows_error(GetLastError(), target_);
        }
        committed_ = true;
    }

private:
    std::string target_;
    std::wstring temporary_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool committed_ = false;
};

}  // namespace

std::string read_whole_file(const std::string& path) {
    const std::wstring wide_path = common::to_wide(path);
    const HANDLE handle =
        CreateFileW(wide_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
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
    copy.write(read_whole_file(from));
    copy.copy_times(source->ftLastAccessTime, source->ftLastWriteTime);
    copy.commit();
    return true;
}

void remove_existing_file(const std::string& path) {
    if (!DeleteFileW(common::to_wide(path).c_str())) {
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
