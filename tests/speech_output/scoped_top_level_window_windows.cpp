/*
 * Registers a window class, creates one hidden window of it, and undoes both on destruction. The
 * class name is kept as a member because unregistering needs it again.
 */
#include "speech_output/scoped_top_level_window_windows.h"

#include <stdexcept>

namespace speech_output_test {

ScopedTopLevelWindow::ScopedTopLevelWindow(const std::wstring& class_name, const std::wstring& title)
    : class_name_(class_name) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name_.c_str();
    if (RegisterClassW(&window_class) == 0) {
        throw std::runtime_error("cannot register the window class (" + std::to_string(GetLastError()) + ")");
    }
    // No WS_VISIBLE: the window exists without being shown.
    window_ = CreateWindowExW(0, class_name_.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              100, 100, nullptr, nullptr, window_class.hInstance, nullptr);
    if (window_ == nullptr) {
        // Saved before the cleanup, which could overwrite the last error. The class is
        // unregistered here because a throwing constructor never gets its destructor run.
        const DWORD error = GetLastError();
        UnregisterClassW(class_name_.c_str(), window_class.hInstance);
        throw std::runtime_error("cannot create the window (" + std::to_string(error) + ")");
    }
}

ScopedTopLevelWindow::~ScopedTopLevelWindow() {
    // The window goes first: Windows refuses to unregister a class that still has one.
    DestroyWindow(window_);
    UnregisterClassW(class_name_.c_str(), GetModuleHandleW(nullptr));
}

}  // namespace speech_output_test
