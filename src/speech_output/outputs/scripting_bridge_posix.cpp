#include "speech_output/outputs/osascript_bridge.h"
#include "speech_output/outputs/scripting_bridge.h"

namespace speech_output::outputs {

// Every macOS has osascript at this path; elsewhere (Linux) it is missing and the load fails.
std::shared_ptr<ScriptingBridge> load_native_scripting_bridge() {
    return load_osascript_bridge("/usr/bin/osascript");
}

}  // namespace speech_output::outputs
