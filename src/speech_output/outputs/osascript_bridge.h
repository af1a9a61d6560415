#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "speech_output/outputs/scripting_bridge.h"

namespace speech_output::outputs {

// How long one osascript run may take. A run blocks the caller's thread, in this program the
// event-loop thread: a hung osascript, or one held by a permission prompt, would stop every timer
// and hot key. A query or an output normally ends well within a second.
inline constexpr std::chrono::milliseconds osascript_time_limit{5000};

// The scripting bridge that every macOS carries: the osascript command at `command`, started
// for each command with fixed scripts; a text always travels as a separate argument, never
// inside a script and never through a shell. A run still going after `time_limit` is killed and
// its command fails with ScriptingCommandError. ScriptingBridgeImportError when `command` is
// not an executable file.
std::shared_ptr<ScriptingBridge> load_osascript_bridge(const std::string& command,
                                                       std::chrono::milliseconds time_limit = osascript_time_limit);

}  // namespace speech_output::outputs
