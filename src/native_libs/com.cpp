/*
 * Starts the first COM object that can be started from a list of ProgIDs, first clearing the kit's
 * read-only flag when it is set.
 */
#include "native_libs/com.h"

namespace native_libs {

void prepare_gencache() {
    ComKit& kit = com_kit();
    kit.set_is_readonly(false);
    kit.GetGeneratePath();
}

std::shared_ptr<AutomationObject> load_com(const std::vector<std::string>& names) {
    ComKit& kit = com_kit();
    if (kit.is_readonly()) {
        prepare_gencache();
    }
    for (const std::string& name : names) {
        try {
            return kit.EnsureDispatch(name);
        } catch (const com_error&) {
            // The next name may be registered.
        }
    }
    // An empty list ends here too, as the loop never runs.
    throw com_error("Unable to load any of the provided com objects.");
}

}  // namespace native_libs
