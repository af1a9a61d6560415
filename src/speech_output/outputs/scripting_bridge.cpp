/*
 * Chooses where the scripting bridge comes from: a replaceable loader kept in one static slot, or
 * the platform's own when that slot is empty.
 */
#include "speech_output/outputs/scripting_bridge.h"

#include <utility>

namespace speech_output::outputs {
namespace {

ScriptingBridgeLoader& active_loader() {
    // Built on first use, so the slot exists before an override touches it.
    static ScriptingBridgeLoader loader;
    return loader;
}

}  // namespace

std::shared_ptr<ScriptingBridge> load_scripting_bridge() {
    if (const ScriptingBridgeLoader& loader = active_loader()) {
        return loader();
    }
    return load_native_scripting_bridge();
}

ScopedScriptingBridge::ScopedScriptingBridge(ScriptingBridgeLoader loader)
    : ScopedOverride(active_loader(), std::move(loader)) {}

}  // namespace speech_output::outputs
