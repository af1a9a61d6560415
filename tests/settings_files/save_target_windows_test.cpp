// What a save may replace on Windows: a regular file that is not read-only, or a missing name.
// Devices keep their names' meaning and read-only files their contents. What belongs to the file
// rather than its content stays: its attributes, and its being reached through a link.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/repr.h"
#include "common/utf.h"
#include "common/utf_windows.h"
#include "saving_stores.h"
#include "settings_files/backed_up_writer.h"
#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

DWORD attributes_of(const std::string& path) {
    return GetFileAttributesW(common::to_wide(path).c_str());
}

// The volume and index of the file a name leads to, links followed; nothing when none.
std::optional<std::pair<DWORD, ULONGLONG>> identity_of(const std::string& path) {
    const HANDLE handle =
        CreateFileW(common::to_wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    return std::make_pair(information.dwVolumeSerialNumber,
                          (ULONGLONG(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
}

// Makes `link` in `folder` a symbolic link to `points_to`, a name relative to the folder, and
// answers whether it leads there. Windows makes one for an ordinary user in developer mode.
// Wine makes none (its CreateSymbolicLinkW does nothing) but follows a link of its host's, which
// the host's ln makes; Wine starts that program without a handle to wait on, so its link is
// awaited.
bool make_link(const TemporaryFolder& folder, const std::string& link, const std::string& points_to) {
    const std::string path = folder.file(link);
    if (CreateSymbolicLinkW(common::to_wide(path).c_str(), common::to_wide(points_to).c_str(),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        identity_of(path)) {
        return identity_of(path) == identity_of(folder.file(points_to));
    }
    std::wstring command = common::to_wide("ln -s " + points_to + " " + link);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        common::to_wide(common::path_to_utf8(folder.path())).c_str(), &startup, &started)) {
        return false;
    }
    for (int wait = 0; wait < 500 && !identity_of(path); ++wait) {
        Sleep(10);
    }
    return identity_of(path) && identity_of(path) == identity_of(folder.file(points_to));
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

// A hidden settings file stays hidden after a save of any store, and is marked for backup
// (archive), as every saved file is.
TEST(SaveTargetTest, AHiddenFileStaysHidden) {
    TemporaryFolder folder;
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string path = folder.file(saving_stores::file_name(kind));
        saving_stores::create_store(kind, path, Map{{Value("a"), Value(1)}});
        ASSERT_TRUE(SetFileAttributesW(common::to_wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        saving_stores::open_store(kind, path)("b", Value(2));
        EXPECT_EQ(attributes_of(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
                  DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        EXPECT_EQ(*saving_stores::read_store(kind, path).find(Value("b")), Value(2));
        SetFileAttributesW(common::to_wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(folder.entries(), Chain{saving_stores::file_name(kind)}) << "no backup, no temporary file";
        DeleteFileW(common::to_wide(path).c_str());
    }
}

// A backup program clears a file's archive mark when it has taken the file; a save marks the file
// again, as any write does, so that the next run takes the changed file.
TEST(SaveTargetTest, ASavedFileIsMarkedForBackupAgain) {
    TemporaryFolder folder;
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string path = folder.file(saving_stores::file_name(kind));
        saving_stores::create_store(kind, path, Map{{Value("a"), Value(1)}});
        ASSERT_TRUE(SetFileAttributesW(common::to_wide(path).c_str(), FILE_ATTRIBUTE_NORMAL));
        if ((attributes_of(path) & FILE_ATTRIBUTE_ARCHIVE) != 0) {
            GTEST_SKIP() << "this system marks every file for backup (Wine does): the mark cannot be cleared";
        }
        saving_stores::open_store(kind, path)("b", Value(2));
        EXPECT_NE(attributes_of(path) & FILE_ATTRIBUTE_ARCHIVE, 0u);
        DeleteFileW(common::to_wide(path).c_str());
    }
}

// Two saves of one file at once: while one deletes the backup they share, Windows refuses the
// other's removal of it (access denied) until the file is gone. That backup counts as removed,
// as one already gone does, and the second save succeeds. Wine deletes a file that is pending
// deletion at once, so here the refusal comes from a read-only backup, which the other save
// makes writable and deletes a moment later.
TEST(SaveTargetTest, ABackupThatAnotherSaveIsDeletingCountsAsRemoved) {
    TemporaryFolder folder;
    const std::string path = folder.file("settings.json");
    const std::wstring backup = common::to_wide(path + "~");
    write_bytes(path, "{}");
    std::thread other_save;
    const auto failure = failure_of([&] {
        settings_files::write_backed_up(path, [&](settings_files::TextOutput& output) {
            output.write("{\"a\": 1}");
            ASSERT_TRUE(SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_READONLY));
            ASSERT_FALSE(DeleteFileW(backup.c_str()));
            ASSERT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
            other_save = std::thread([backup] {
                Sleep(200);
                SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(backup.c_str());
            });
        });
    });
    if (other_save.joinable()) {
        other_save.join();
    }
    EXPECT_EQ(failure_text(failure), "no error");
    EXPECT_EQ(read_bytes(path), "{\"a\": 1}");
    EXPECT_EQ(folder.entries(), Chain{"settings.json"});
}

// A save through a symbolic link writes the file the link leads to, and the link stays.
TEST(SaveTargetTest, ASaveThroughALinkWritesItsTargetAndKeepsTheLink) {
    TemporaryFolder folder;
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string name = saving_stores::file_name(kind);
        saving_stores::create_store(kind, folder.file(name), Map{{Value("a"), Value("old")}});
        if (!make_link(folder, "link-" + name, name)) {
            GTEST_SKIP() << "this system makes no symbolic link for this user (no developer mode, no Wine)";
        }
        saving_stores::open_store(kind, folder.file("link-" + name))("b", Value("new"));
        EXPECT_EQ(identity_of(folder.file("link-" + name)), identity_of(folder.file(name)))
            << "the link no longer leads to the file";
        const Map written = saving_stores::read_store(kind, folder.file(name));
        ASSERT_NE(written.find(Value("b")), nullptr) << "the file the link leads to has the old settings";
        EXPECT_EQ(*written.find(Value("b")), Value("new"));
        EXPECT_EQ(*written.find(Value("a")), Value("old"));
        // Removing the folder with a host's link in it would not end under Wine.
        EXPECT_TRUE(DeleteFileW(common::to_wide(folder.file("link-" + name)).c_str()));
    }
}

}  // namespace
}  // namespace settings_files_test
