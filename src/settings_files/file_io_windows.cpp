/*
 * Turns Windows error codes into the stores' exceptions, writes whole buffers and repeats steps
 * that fail while a file is in use. The failures travel through the thread's last error, which has
 * to be read before another system call can change it.
 */
#include "settings_files/file_io_windows.h"

#include "common/error.h"
#include "common/format.h"
#include "common/repr.h"
#include "common/system_message.h"
#include "settings_files/text_whitespace.h"

namespace settings_files {

namespace {

std::string system_message(DWORD code) {
    std::string message(strip_trailing_white_space(common::system_message(code)));
    // Trimmed before the period is looked for: "Access is denied." followed by a line end becomes
    // "Access is denied".
    if (message.empty()) {
        return "Unknown error";
    }
    if (message.back() == '.') {
        message.pop_back();
    }
    return message;
}

// Access denied counts as in use too, so a lasting refusal is reported only after the last
// attempt.
bool in_use(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

void throw_windows_error(DWORD code, const std::string& path) {
    const std::string message = common::format_printf("[WinError %lu] %s: %s", static_cast<unsigned long>(code),
                                                      system_message(code).c_str(), common::repr(path).c_str());
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
        throw common::FileNotFoundError(message);
    }
    throw common::OSError(message);
}

void write_all(HANDLE handle, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        // WriteFile counts in a DWORD, so the size is capped before the cast: 2.5 MiB go out as 1,
        // 1 and 0.5.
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

bool retried_while_in_use(const std::function<bool()>& step) {
    // 100 attempts have 99 pauses of 10 ms between them, about one second.
    constexpr int most_attempts = 100;
    for (int attempt = 1;; ++attempt) {
        if (step()) {
            return true;
        }
        const DWORD error = GetLastError();
        if (!in_use(error) || attempt == most_attempts) {
            SetLastError(error);
            return false;
        }
        Sleep(10);
    }
}

}  // namespace settings_files
