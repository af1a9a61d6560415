#include "brenvik/line_settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/platform_info.h"
#include "common/utf.h"
#include "settings_files/line_settings.h"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LineSettingsStoreTest, GivesStoredTextsExactlyAndSavesTheWholeFile) {
    const fs::path folder = fs::temp_directory_path() / "brenvik-line-settings-store-test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "opts.ini";
    std::ofstream(file, std::ios::binary) << "# Configuration\ncharge_monitor= on\nquit=shift+win+q\n";

    settings_files::LineSettings settings(common::path_to_utf8(file));
    brenvik::LineSettingsStore store(settings);
    // A blank before the value is kept, so it is not "on".
    EXPECT_EQ(store.get("charge_monitor"), " on");
    EXPECT_EQ(store.get("quit"), "shift+win+q");
    EXPECT_EQ(store.get("toggle_charge_monitor"), "");

    store.setsave("charge_monitor", "off");
    EXPECT_EQ(store.get("charge_monitor"), "off");
    const std::string line_end = common::current_platform().system == "Windows" ? "\r\n" : "\n";
    EXPECT_EQ(read_bytes(file), "# Configuration" + line_end + "charge_monitor=off" + line_end +
                                    "quit=shift+win+q" + line_end);
    fs::remove_all(folder);
}

}  // namespace
