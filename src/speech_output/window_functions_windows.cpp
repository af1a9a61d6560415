/*
 * Implements the window search with user32, through one object shared by all callers.
 */
#include "speech_output/window_functions.h"

#include <windows.h>

namespace speech_output {
namespace {

class User32WindowFunctions : public WindowFunctions {
public:
    std::uintptr_t find_window(const std::u16string& class_name, const std::u16string& title) override {
        // On Windows wchar_t has 16 bits like char16_t, so the casts keep the text; a null handle
        // becomes 0.
        return reinterpret_cast<std::uintptr_t>(FindWindowW(reinterpret_cast<const wchar_t*>(class_name.c_str()),
                                                            reinterpret_cast<const wchar_t*>(title.c_str())));
    }
};

}  // namespace

WindowFunctions* native_window_functions() {
    static User32WindowFunctions functions;
    return &functions;
}

}  // namespace speech_output
