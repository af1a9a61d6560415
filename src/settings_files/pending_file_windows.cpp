#include "settings_files/pending_file_windows.h"

#include <string>

#include "common/utf_windows.h"
#include "settings_files/file_io_windows.h"
#include "settings_files/pending_names.h"
#include "settings_files/platform_files.h"

namespace settings_files {

namespace {

// The attributes a new file takes from the one it replaces: those that a program or the user
// sets on a file and that a save does not change. The archive attribute is no such one: it tells
// backup programs that the file changed since they last took it, as any write tells them.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The file that a save of `target` writes: for a link, the file it leads to, as Windows resolves
// it, so that the link stays a link; `target` itself for any other file, and for a name that
// leads to no file yet or to no file at all (a device).
std::string resolved_target(const std::string& target) {
    const HANDLE handle = CreateFileW(common::to_wide(target).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return target;
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    if (GetFileType(handle) == FILE_TYPE_DISK) {
        length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
        if (length >= path.size()) {
            path.resize(length);
            length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
        }
    }
    CloseHandle(handle);
    if (length == 0 || length >= path.size()) {
        return target;
    }
    path.resize(length);
    return common::from_wide(path);
}

// Only a regular file or a missing name may be replaced: a device such as "NUL" or "COM1" would
// take no file in its place, and writing into one is not what a save means. A file that could
// not be opened for writing, a read-only one say, keeps its contents with the failure that
// opening it gives. Answers the file's attributes; nothing for a missing name.
std::optional<DWORD> check_replaceable(const std::string& target, const std::string& shown_path) {
    const std::wstring wide_target = common::to_wide(target);
    HANDLE handle =
        CreateFileW(wide_target.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;  // missing, or unreachable: replacing it reports why
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) {
        throw_not_regular_file(shown_path);
    }
    // Windows refuses to write or replace a read-only file even for an administrator; Wine
    // run by root would not, so the attribute is asked for itself. A folder cannot be written.
    const DWORD attributes = GetFileAttributesW(wide_target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        throw_windows_error(ERROR_ACCESS_DENIED, shown_path);
    }
    handle = CreateFileW(wide_target.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            throw_windows_error(error, shown_path);
        }
        return std::nullopt;
    }
    CloseHandle(handle);
    return attributes == INVALID_FILE_ATTRIBUTES ? std::nullopt : std::optional<DWORD>(attributes);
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

}  // namespace

WindowsPendingFile::WindowsPendingFile(const std::string& target)
    : shown_path_(target), target_(resolved_target(target)) {
    attributes_ = check_replaceable(target_, shown_path_);
    const std::size_t separator = last_separator(target_);
    const std::string folder = separator == std::string::npos ? std::string() : target_.substr(0, separator + 1);
    const std::string name = separator == std::string::npos ? target_ : target_.substr(separator + 1);
    remove_left_temporaries(folder, name);
    for (int attempt = 0;; ++attempt) {
        temporary_ = common::to_wide(folder + temporary_name(name, GetCurrentProcessId(), unpredictable_number()));
        handle_ = CreateFileW(temporary_.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ != INVALID_HANDLE_VALUE) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 99) {
            throw_windows_error(error, shown_path_);
        }
    }
}

WindowsPendingFile::~WindowsPendingFile() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
    }
    if (!committed_) {
        DeleteFileW(temporary_.c_str());
    }
}

void WindowsPendingFile::write(std::string_view bytes) {
    write_all(handle_, bytes, shown_path_);
}

void WindowsPendingFile::keep_attributes(DWORD attributes) {
    attributes_ = attributes;
}

void WindowsPendingFile::copy_times(const FILETIME& accessed, const FILETIME& modified) {
    if (!SetFileTime(handle_, nullptr, &accessed, &modified)) {
        throw_windows_error(GetLastError(), shown_path_);
    }
}

void WindowsPendingFile::commit() {
    if (!FlushFileBuffers(handle_)) {
        throw_windows_error(GetLastError(), shown_path_);
    }
    // Moving the new file in keeps none of the old one's attributes: they are set here.
    FILE_BASIC_INFO information{};  // times of zero stay as they are
    information.FileAttributes = FILE_ATTRIBUTE_ARCHIVE | (attributes_ ? *attributes_ & kept_attributes : 0);
    if (!SetFileInformationByHandle(handle_, FileBasicInfo, &information, sizeof information)) {
        throw_windows_error(GetLastError(), shown_path_);
    }
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) {
        throw_windows_error(GetLastError(), shown_path_);
    }
    replace_target();
    committed_ = true;
}

// The new file is renamed over the old one, which no process sees missing at any moment, nor
// a kill leaves missing. ReplaceFileW would keep more of the old file (its security
// descriptor, alternate data streams and creation time) but takes the old file away before it
// moves the new one in: under Wine, another save of the same file found no file in between.
void WindowsPendingFile::replace_target() {
    const std::wstring wide_target = common::to_wide(target_);
    if (!retried_while_in_use([&] {
            return MoveFileExW(temporary_.c_str(), wide_target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        })) {
        throw_windows_error(GetLastError(), shown_path_);
    }
}

}  // namespace settings_files
