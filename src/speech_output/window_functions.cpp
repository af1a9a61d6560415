/*
 * Chooses between a scoped override and the system's own window functions.
 */
#include "speech_output/window_functions.h"

#include <utility>

namespace speech_output {
namespace {

// An empty optional means no override; one holding nullptr is an override that reports no
// functions.
std::optional<WindowFunctions*>& active_functions() {
    static std::optional<WindowFunctions*> functions;
    return functions;
}

}  // namespace

WindowFunctions* window_functions() {
    if (const std::optional<WindowFunctions*>& functions = active_functions()) {
        return *functions;
    }
    return native_window_functions();
}

ScopedWindowFunctions::ScopedWindowFunctions(WindowFunctions* functions)
    : ScopedOverride(active_functions(), functions) {}

}  // namespace speech_output
