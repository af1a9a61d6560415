#include <windows.h>

#include "speech_output/outputs/code_page_932.h"

namespace speech_output::outputs {

std::optional<std::string> exact_code_page_932(char16_t character) {
    constexpr UINT code_page = 932;
    const wchar_t wide = static_cast<wchar_t>(character);
    char bytes[4];
    BOOL used_default = FALSE;
    const int length = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes, nullptr,
                                           &used_default);
    if (length <= 0 || used_default) {
        return std::nullopt;
    }
    // Reading the code back catches a look-alike that slipped past the flag (¥ as the
    // backslash's byte).
    wchar_t read_back[2];
    const int read_length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, length, read_back, 2);
    if (read_length != 1 || read_back[0] != wide) {
        return std::nullopt;
    }
    return std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace speech_output::outputs
