#pragma once

#include <windows.h>

#include <string>

// For tests: a hidden top-level window of a given class and title while alive, as a screen
// reader's own window would be. Not message-only: Windows' FindWindow never finds those (Wine's
// does), so a test built on one would prove nothing.
namespace speech_output_test {

class ScopedTopLevelWindow {
public:
    ScopedTopLevelWindow(const std::wstring& class_name, const std::wstring& title);
    ~ScopedTopLevelWindow();
    ScopedTopLevelWindow(const ScopedTopLevelWindow&) = delete;
    ScopedTopLevelWindow& operator=(const ScopedTopLevelWindow&) = delete;

    HWND handle() const noexcept { return window_; }

private:
    std::wstring class_name_;
    HWND window_ = nullptr;
};

}  // namespace speech_output_test
