/*
 * Opens files through ShellExecuteExW, turning a failure into common::OSError with the system's
 * message; starting a program by name is refused.
 */
#include "platform_support/process.h"

#include <windows.h>

#include <shellapi.h>

#include "common/error.h"
#include "common/format.h"
#include "common/system_message.h"
#include "common/utf_windows.h"

namespace platform_support {

void shell_open(std::string_view path) {
    const std::wstring wide_path = common::to_wide(path);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof(request);
    // No error box appears, so the exception is the sole report; NOASYNC makes the call finish its
    // work before returning, so the calling thread may end right after.
    request.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    request.lpVerb = L"open";
    request.lpFile = wide_path.c_str();
    request.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&request)) {
        // Read at once, before another system call can overwrite it.
        const DWORD code = GetLastError();
        throw common::OSError(common::format_printf("[WinError %lu] %s", static_cast<unsigned long>(code),
                                                    common::system_message(code).c_str()));
    }
}

void spawn_detached(std::string_view program, std::string_view) {
    throw common::OSError(common::format_printf("Starting %.*s is left to the shell on Windows",
                                                static_cast<int>(program.size()), program.data()));
}

}  // namespace platform_support
