#include <windows.h>

#include "common/error.h"
#include "common/executable_path.h"
#include "common/system_message.h"
#include "common/utf_windows.h"

namespace common {

std::string executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw OSError(system_message(GetLastError()));
        }
        // A name that fills the buffer may have been cut short.
        if (length < path.size()) {
            path.resize(length);
            return from_wide(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace common
