// What a save may replace on Windows: a regular file that is not read-only, or a missing name.
// Devices keep their names' meaning and read-only files their contents.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/repr.h"
#include "common/utf_windows.h"
#include "saving_stores.h"
#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

DWORD attributes_of(const std::string& path) {
    return GetFileAttributesW(common::to_wide(path).c_str());
}

TEST(SaveTargetTest, AReadOnlyFileKeepsItsValue) {
    TemporaryFolder folder;
    const std::string path = folder.file("opts.ini");
    const std::string old_bytes = "# Configuration\r\ncharge_monitor=off\r\n";
    write_bytes(path, old_bytes);
    ASSERT_TRUE(SetFileAttributesW(common::to_wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    LineSettings store(path);
    const auto failure = failure_of([&] { store.setsave("charge_monitor", Value("on")); });
    const DWORD attributes = attributes_of(path);
    SetFileAttributesW(common::to_wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);  // lets the folder go

    EXPECT_EQ(failure_chain(failure), (Chain{"Error", "lsSaveError", "OSError"}));
    EXPECT_EQ(failure_text(failure).rfind("[WinError 5] ", 0), 0u) << failure_text(failure);
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(folder.entries(), Chain{"opts.ini"}) << "no temporary file is left behind";
}

// Device names name the device in any folder; a save neither replaces nor writes one.
TEST(SaveTargetTest, DeviceNamesAreNoFiles) {
    TemporaryFolder folder;
    LineSettings store(folder.file("opts.ini"));
    for (const std::string& target : {std::string("NUL"), folder.file("NUL")}) {
        const auto failure = failure_of([&] { store.save(target); });
        EXPECT_EQ(failure_chain(failure), (Chain{"lsSaveError", "OSError"})) << target;
        EXPECT_EQ(failure_text(failure), "Not a regular file: " + common::repr(target));
    }
    EXPECT_EQ(folder.entries(), Chain{"opts.ini"}) << "no file of a device's name, no temporary file";
}

// Nor does the JSON store read or write a device: reading one could wait, or never end.
TEST(SaveTargetTest, TheJsonStoreReadsAndWritesNoDevice) {
    TemporaryFolder folder;
    for (const std::string& target : {std::string("NUL"), folder.file("NUL")}) {
        const std::string expected = "Not a regular file: " + common::repr(target);
        EXPECT_EQ(failure_text(failure_of([&] { saving_stores::read_store("json", target); })), expected);
        EXPECT_EQ(failure_text(failure_of([&] {
                      saving_stores::create_store("json", target, Map{{Value("a"), Value(1)}});
                  })),
                  expected);
    }
    EXPECT_TRUE(folder.entries().empty()) << "no backup, no temporary file";
}

}  // namespace
}  // namespace settings_files_test
