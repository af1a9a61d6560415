#pragma once

#include <memory>
#include <string>
#include <vector>

#include "native_libs/com.h"
#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// COM activation for the COM back ends: native_libs::load_com, and once more when it fails with
// an attribute error (a damaged wrapper cache) after the kit has dropped its generated wrappers
// and the folder %LOCALAPPDATA%\Temp\gen_py is gone. Every other failure passes at once; a
// folder that cannot be removed throws common::OSError and stops the retry.
std::shared_ptr<native_libs::AutomationObject> _load_com(const std::vector<std::string>& names);

// Runs a COM back end's start-up: an object that cannot be started (com_error) or that gives no
// type information (ComTypeError) throws OutputError without a message, so the automatic output
// leaves the back end out. Other failures pass unchanged.
template <typename StartUp>
void start_automation_object(StartUp&& start_up) {
    try {
        start_up();
    } catch (const native_libs::com_error&) {
        throw OutputError("");
    } catch (const native_libs::ComTypeError&) {
        throw OutputError("");
    }
}

}  // namespace speech_output::outputs
