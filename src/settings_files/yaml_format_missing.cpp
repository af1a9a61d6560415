// Built in place of the YAML reader and writer when Brenvik is built without yaml-cpp.
#include "settings_files/yaml_format.h"

namespace settings_files {

const SettingsFormat& yaml_format() {
    throw common::ImportError(
        "YAML support is not available: build Brenvik with the yaml-cpp library (Debian package libyaml-cpp-dev)");
}

}  // namespace settings_files
