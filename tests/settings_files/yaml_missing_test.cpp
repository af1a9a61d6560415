// Built only without yaml-cpp.
#include "settings_files/missing_store_check.h"
#include "settings_files/yaml_format.h"
#include "settings_files/yaml_settings.h"

namespace settings_files_test {
namespace {

TEST(YamlMissingTest, EveryWayToAYamlStoreFailsWithTheImportFailure) {
    expect_every_way_to_the_store_fails<YAMLSettings>(
        "yaml", "a: 1\n", [] { yaml_format(); },
        [](const std::string& path, const Map& defaults) { load_yaml_settings(path, defaults); },
        "YAML support is not available: build Brenvik with the yaml-cpp library (Debian package "
        "libyaml-cpp-dev)");
}

}  // namespace
}  // namespace settings_files_test
