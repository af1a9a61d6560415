// Built only without toml++: the TOML store fails with the import failure wherever it is
// asked for, before anything is set or written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/error.h"
#include "settings_files/test_support.h"
#include "settings_files/toml_format.h"
#include "settings_files/toml_settings.h"

namespace {

using settings_files::Map;
using settings_files::TOMLSettings;
using settings_files::Value;
using test_support::TemporaryFolder;
using test_support::write_bytes;

using Names = std::vector<std::string>;

TEST(TomlMissingTest, EveryWayToATomlStoreFailsWithTheImportFailure) {
    TemporaryFolder folder;
    const std::string existing = folder.file("existing.toml");
    write_bytes(existing, "a = 1\n");
    const std::string missing = folder.file("missing.toml");
    const Map defaults{{Value("a"), Value(0)}};

    const std::function<void()> attempts[] = {
        [] { settings_files::toml_format(); },
        [] { TOMLSettings store; },
        [&] { TOMLSettings store(defaults, missing); },
        [&] { TOMLSettings::from_file(existing); },
        [&] { TOMLSettings::from_file(missing); },
        [&] { settings_files::load_toml_settings(existing, defaults); },
        [&] { settings_files::load_toml_settings(missing, defaults); },
    };
    for (const auto& attempt : attempts) {
        try {
            attempt();
            ADD_FAILURE() << "no failure";
        } catch (const common::ImportError& failure) {
            EXPECT_STREQ(failure.what(),
                         "TOML support is not available: build Brenvik with the toml++ library (Debian package "
                         "libtomlplusplus-dev)");
        }
    }
    EXPECT_EQ(folder.entries(), Names{"existing.toml"});
}

}  // namespace
