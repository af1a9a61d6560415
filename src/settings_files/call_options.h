#pragma once

#include <string_view>

#include "common/error.h"
#include "settings_files/settings_format.h"

namespace settings_files {

// The failures of a store call given named options it does not take, named as the caller
// wrote the call ("TOMLSettings.save", "load_json_settings").

// "CALL() got an unexpected keyword argument 'NAME'".
common::TypeError unexpected_option(std::string_view call, std::string_view name);
// "CALL() got multiple values for keyword argument 'NAME'": an option the call sets itself.
common::TypeError repeated_option(std::string_view call, std::string_view name);
// unexpected_option for the first of options, when there is one.
void refuse_options(std::string_view call, const FormatOptions& options);

}  // namespace settings_files
