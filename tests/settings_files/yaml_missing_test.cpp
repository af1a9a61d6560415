// Built only without yaml-cpp: the YAML store fails with the import failure wherever it is
// asked for, before anything is set or written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "settings_files/test_support.h"
#include "settings_files/yaml_format.h"
#include "settings_files/yaml_settings.h"

namespace {

using settings_files::Map;
using settings_files::Value;
using settings_files::YAMLSettings;
using test_support::TemporaryFolder;
using test_support::write_bytes;

TEST(YamlMissing, EveryWayToAYamlStoreFailsWithTheImportFailure) {
    TemporaryFolder folder;
    const std::string existing = folder.file("existing.yaml");
    write_bytes(existing, "a: 1\n");
    const std::string missing = folder.file("missing.yaml");
    const Map defaults{{Value("a"), Value(0)}};

    const std::function<void()> attempts[] = {
        [] { settings_files::yaml_format(); },
        [] { YAMLSettings store; },
        [&] { YAMLSettings store(defaults, missing); },
        [&] { YAMLSettings::from_file(existing); },
        [&] { YAMLSettings::from_file(missing); },
        [&] { settings_files::load_yaml_settings(existing, defaults); },
        [&] { settings_files::load_yaml_settings(missing, defaults); },
    };
    for (const auto& attempt : attempts) {
        try {
            attempt();
            ADD_FAILURE() << "no failure";
        } catch (const common::ImportError& failure) {
            EXPECT_STREQ(failure.what(),
                         "YAML support is not available: build Brenvik with the yaml-cpp library (Debian package "
                         "libyaml-cpp-dev)");
        }
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"existing.yaml"});
}

}  // namespace
