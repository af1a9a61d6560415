/*
 * Fetches the system's text for an error code, trims the line end and trailing spaces, and
 * converts it to UTF-8.
 */
#include "common/system_message.h"

#include <windows.h>

#include "common/utf_windows.h"

namespace common {

std::string system_message(unsigned long code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in the pointer,
    // hence the cast. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are
    // given.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // On failure text stays null and the message is empty.
    std::wstring message(text != nullptr ? text : L"", text != nullptr ? length : 0);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    return from_wide(message);
}

}  // namespace common
