#pragma once

#include <memory>
#include <string>

#include "speech_output/outputs/scripting_bridge.h"

namespace speech_output::outputs {

// The scripting bridge that every macOS carries: the osascript command at `command`, started
// for each command with fixed scripts; a text always travels as a separate argument, never
// inside a script and never through a shell. ScriptingBridgeImportError when `command` is not
// an executable file.
std::shared_ptr<ScriptingBridge> load_osascript_bridge(const std::string& command);

}  // namespace speech_output::outputs
