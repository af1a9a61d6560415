/*
 * Stands in for the scripting bridge on Windows: the load always throws
 * ScriptingBridgeImportError.
 */
#include "speech_output/outputs/scripting_bridge.h"

namespace speech_output::outputs {

std::shared_ptr<ScriptingBridge> load_native_scripting_bridge() {
    throw ScriptingBridgeImportError("There is no scripting bridge on Windows");
}

}  // namespace speech_output::outputs
