/*
 * Builds the errors for calls given named options they cannot take; the check for leftover options
 * reuses the unexpected-option error.
 */
#include "settings_files/call_options.h"

#include <string>

#include "common/repr.h"

namespace settings_files {

common::TypeError unexpected_option(std::string_view call, std::string_view name) {
    return common::TypeError(std::string(call) + "() got an unexpected keyword argument " + common::repr(name));
}

common::TypeError repeated_option(std::string_view call, std::string_view name) {
    return common::TypeError(std::string(call) + "() got multiple values for keyword argument " + common::repr(name));
}

void refuse_options(std::string_view call, const FormatOptions& options) {
    if (!options.empty()) {
        // One error names one option, the first in the map's order, even when several are left.
        throw unexpected_option(call, options.begin()->first);
    }
}

}  // namespace settings_files
