#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/scoped_override.h"

// The Windows window functions with which some screen readers' running tests look for the
// reader's own window.
namespace speech_output {

class WindowFunctions {
public:
    virtual ~WindowFunctions() = default;

    // FindWindowW: the handle of a top-level window of exactly this class and title, 0 when
    // there is none.
    virtual std::uintptr_t find_window(const std::u16string& class_name, const std::u16string& title) = 0;
};

// The innermost live ScopedWindowFunctions' answer, else this system's own: the window
// functions, or nullptr where they cannot be loaded (every system but Windows). Callers ask at
// every use, so a failure to load is tried again.
WindowFunctions* window_functions();
WindowFunctions* native_window_functions();

// For tests: makes window_functions() answer `functions` (nullptr: cannot be loaded) while
// alive. Nests like a scope.
class ScopedWindowFunctions : public common::ScopedOverride<std::optional<WindowFunctions*>> {
public:
    explicit ScopedWindowFunctions(WindowFunctions* functions);
};

}  // namespace speech_output
