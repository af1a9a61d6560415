#pragma once

#include <memory>
#include <string>
#include <vector>

#include "native_libs/automation.h"
#include "native_libs/com_errors.h"
#include "native_libs/com_kit.h"

// COM activation by ProgID for the speech back ends (Windows only in use).
namespace native_libs {

// Clears the kit's read-only flag and makes its cache folder exist. Kit failures pass through.
void prepare_gencache();

// The first of `names` that starts, most preferred first. A name that fails with com_error is
// skipped; any other failure ends the search unchanged. None started (or no names):
// com_error "Unable to load any of the provided com objects.".
std::shared_ptr<AutomationObject> load_com(const std::vector<std::string>& names);

}  // namespace native_libs
