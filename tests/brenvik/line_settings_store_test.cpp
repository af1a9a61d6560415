/*
 * Checks LineSettingsStore over a real file: values are read, one is changed, and the bytes on
 * disk are compared.
 */
#include "brenvik/line_settings_store.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform_info.h"
#include "settings_files/line_settings.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

namespace brenvik_test {
namespace {

using test_support::read_bytes;

TEST(LineSettingsStoreTest, GivesStoredTextsExactlyAndSavesTheWholeFile) {
    const test_support::TemporaryFolder folder;
    const std::string file = folder.file("opts.ini");
    test_support::write_bytes(file, "# Configuration\ncharge_monitor= on\nquit=shift+win+q\n");

    settings_files::LineSettings settings(file);
    brenvik::LineSettingsStore store(settings);
    // A blank before the value is kept, so it is not "on".
    EXPECT_EQ(store.get("charge_monitor"), " on");
    EXPECT_EQ(store.get("quit"), "shift+win+q");
    // A key the file lacks reads as an empty text, not as a failure.
    EXPECT_EQ(store.get("toggle_charge_monitor"), "");

    store.setsave("charge_monitor", "off");
    EXPECT_EQ(store.get("charge_monitor"), "off");
    // The input uses bare "\n", but saving rewrites every line with the platform's own ending.
    const std::string line_end = common::current_platform().system == "Windows" ? "\r\n" : "\n";
    // The comment line, the order and the untouched setting survive the save.
    EXPECT_EQ(read_bytes(file), "# Configuration" + line_end + "charge_monitor=off" + line_end +
                                    "quit=shift+win+q" + line_end);
}

}  // namespace
}  // namespace brenvik_test
