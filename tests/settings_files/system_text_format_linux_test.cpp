/*
 * Checks the text format chosen on Linux and how a LineSettings store treats real files, including
 * invalid bytes, permissions and symbolic links. File contents are prepared and inspected as raw
 * bytes, so the codec under test cannot hide a difference.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "settings_files/file_text.h"
#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

TEST(LinuxFilesTest, SettingsFilesAreUtf8WithLf) {
    const settings_files::TextFileFormat format = settings_files::system_text_format();
    EXPECT_EQ(format.codec->name(), "utf-8");
    EXPECT_EQ(format.line_end, "\n");
}

TEST(LinuxFilesTest, BytesThatAreNotUtf8FailTheRead) {
    TemporaryFolder folder;
    const std::string path = folder.file("opts.ini");
    // In UTF-8 the byte e9 opens a three-byte sequence, but a line feed follows it here, so
    // decoding must fail. The constructor already reads the file, hence the throw without any
    // further call.
    test_support::write_bytes(path, "# Configuration\nname=caf\xe9\n");
    EXPECT_THROW(LineSettings store(path), common::ValueError);
}

// The temporary file that replaces the old one takes over its permissions, and a link stays
// a link to the file it named.
TEST(LinuxFilesTest, ASaveKeepsPermissionsAndLinks) {
    TemporaryFolder folder;
    const std::string real = folder.file("real.ini");
    const std::string link = folder.file("opts.ini");
    // This store comes first because chmod needs an existing file.
    LineSettings store(real);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);

    LineSettings through_link(link);
    EXPECT_TRUE(through_link.setsave("charge_monitor", Value("on")));

    struct stat link_status {};
    // lstat describes the link itself, while stat below follows it to the real file.
    ASSERT_EQ(lstat(link.c_str(), &link_status), 0);
    EXPECT_TRUE(S_ISLNK(link_status.st_mode));
    struct stat real_status {};
    ASSERT_EQ(stat(real.c_str(), &real_status), 0);
    // The mask drops the file type bits and leaves the permission bits for the comparison.
    EXPECT_EQ(real_status.st_mode & 07777, 0640u);
    EXPECT_EQ(test_support::read_bytes(real), "# Configuration\ncharge_monitor=on\n");
}

}  // namespace
}  // namespace settings_files_test
