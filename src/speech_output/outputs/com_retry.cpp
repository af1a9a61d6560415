#include "speech_output/outputs/com_retry.h"

#include <filesystem>

#include "common/error.h"
#include "common/utf.h"
#include "platform_support/environment.h"

namespace speech_output::outputs {
namespace {

namespace fs = std::filesystem;

// Automation clients keep the wrappers they generate for each type library in this folder; a
// damaged cache makes every later activation fail with an attribute error, until the folder
// is gone and the wrappers are generated again.
void remove_wrapper_cache_folder() {
    const std::optional<std::string> local_appdata = platform_support::environment_variable("LOCALAPPDATA");
    // Without the variable there is no folder to name; a relative "Temp\gen_py" would point
    // into the working folder.
    if (!local_appdata || local_appdata->empty()) {
        return;
    }
    const fs::path folder = common::path_from_utf8(*local_appdata) / "Temp" / "gen_py";
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) {
        return;
    }
    fs::remove_all(folder, error);
    if (error) {
        throw common::OSError(error.message() + ": " + common::path_to_utf8(folder));
    }
}

}  // namespace

std::shared_ptr<native_libs::AutomationObject> _load_com(const std::vector<std::string>& names) {
    try {
        return native_libs::load_com(names);
    } catch (const common::AttributeError&) {
        native_libs::com_kit().forget_generated_wrappers();
        remove_wrapper_cache_folder();
    }
    return native_libs::load_com(names);
}

}  // namespace speech_output::outputs
