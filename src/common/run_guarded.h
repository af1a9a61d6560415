#pragma once

#include <functional>
#include <string_view>

namespace common {

// Runs one entry from an event loop (timer tick, hot-key press, queued call) so that no
// failure escapes it: an exception leaving a wx CallAfter body ends a wxGTK program, and
// 32-bit mingw cannot unwind through Win32 callback frames.
// Returns true when the action ran clean. On any failure writes exactly one line to stderr,
// "Error in <context>: <text>" (the text is "unknown error" for a non-std exception),
// and returns false.
bool run_guarded(std::string_view context, const std::function<void()>& action) noexcept;

}  // namespace common
