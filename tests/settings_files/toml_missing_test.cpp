// Built only without toml++.
#include "settings_files/missing_store_check.h"
#include "settings_files/toml_format.h"
#include "settings_files/toml_settings.h"

namespace settings_files_test {
namespace {

TEST(TomlMissingTest, EveryWayToATomlStoreFailsWithTheImportFailure) {
    // The format and the loader are passed as callables, so neither runs while the arguments are
    // built; a failure thrown there would escape before the helper was entered.
    expect_every_way_to_the_store_fails<TOMLSettings>(
        "toml", "a = 1\n", [] { toml_format(); },
        [](const std::string& path, const Map& defaults) { load_toml_settings(path, defaults); },
        "TOML support is not available: build Brenvik with the toml++ library (Debian package "
        "libtomlplusplus-dev)");
}

}  // namespace
}  // namespace settings_files_test
