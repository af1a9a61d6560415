/*
 * Stands in for the TOML format in builds without toml++: asking for it throws ImportError.
 */
#include "common/error.h"
#include "settings_files/toml_format.h"

namespace settings_files {

const SettingsFormat& toml_format() {
    throw common::ImportError(
        "TOML support is not available: build Brenvik with the toml++ library (Debian package "
        "libtomlplusplus-dev)");
}

}  // namespace settings_files
