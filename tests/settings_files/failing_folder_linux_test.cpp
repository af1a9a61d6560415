// A settings file that is a mount point of its own, in a folder whose file system fails and goes
// read-only (ext4's errors=remount-ro) right after a save wrote the file in place: the kept copy
// of the old content can then be neither removed nor disowned, and would be put back by the next
// load. The save must not report success then: it puts the old content back itself, and fails.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "common/repr.h"
#include "mount_namespace_linux.h"
#include "saving_stores.h"
#include "settings_files/file_calls_linux.h"
#include "settings_files/pending_names.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

using settings_files::FileCalls;
using testing::HasSubstr;
using settings_files::ScopedFileCalls;

// What a shell command printed, its last line end dropped; "" when it failed.
std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            text += buffer;
        }
        if (pclose(pipe) != 0) {
            return "";
        }
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// An ext4 file system on a loop device, mounted with errors=remount-ro, that a test can make fail.
class FailingFileSystem {
public:
    FailingFileSystem(const std::string& image, const std::string& mount_point) : mount_point_(mount_point) {
        if (std::system(("truncate -s 16M '" + image + "' && mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1").c_str()) !=
            0) {
            refusal_ = "mkfs.ext4 cannot make a file system here";
            return;
        }
        device_ = output_of("losetup -f --show '" + image + "' 2>/dev/null");
        if (device_.empty()) {
            refusal_ = "no loop device here";
            return;
        }
        if (mount(device_.c_str(), mount_point.c_str(), "ext4", 0, "errors=remount-ro") != 0) {
            refusal_ = std::string("cannot mount ext4: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        trigger_ = "/sys/fs/ext4/" + device_.substr(device_.rfind('/') + 1) + "/trigger_fs_error";
        if (access(trigger_.c_str(), W_OK) != 0) {
            refusal_ = "ext4 here has no " + trigger_;
        }
    }
    ~FailingFileSystem() {
        if (mounted_) {
            umount2(mount_point_.c_str(), MNT_DETACH);
        }
        if (!device_.empty()) {
            (void)!std::system(("losetup -d " + device_).c_str());
        }
    }
    FailingFileSystem(const FailingFileSystem&) = delete;
    FailingFileSystem& operator=(const FailingFileSystem&) = delete;

    const std::string& refusal() const { return refusal_; }
    void fail() const { std::ofstream(trigger_) << "a test's fault\n"; }

private:
    std::string mount_point_;
    std::string device_;
    std::string trigger_;
    std::string refusal_;
    bool mounted_ = false;
};

// Makes the folder's file system fail right after the first write into the settings file itself,
// a save's write in place, once the kept copy beside it stands.
class FailAfterWriteInPlace final : public FileCalls {
public:
    FailAfterWriteInPlace(const FailingFileSystem& files, ino_t file) : files_(files), file_(file) {}

    ssize_t write_file(int descriptor, const void* bytes, std::size_t count) override {
        const ssize_t written = FileCalls::write_file(descriptor, bytes, count);
        struct stat status {};
        if (!failed && fstat(descriptor, &status) == 0 && status.st_ino == file_) {
            files_.fail();
            failed = true;
        }
        return written;
    }

    bool failed = false;

private:
    const FailingFileSystem& files_;
    ino_t file_;
};

TEST(FailingFolderTest, ASaveWhoseKeptCopyStaysCountingFailsWithTheOldContentBack) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: loop devices and mounts";
    }
    const PrivateMountNamespace mounts;
    if (!mounts.refusal().empty()) {
        GTEST_SKIP() << "needs a private mount namespace: " << mounts.refusal();
    }
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const TemporaryFolder host;
        const TemporaryFolder scratch;
        const std::string folder = scratch.file("folder");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const FailingFileSystem files(scratch.file("image"), folder);
        if (!files.refusal().empty()) {
            GTEST_SKIP() << "needs an ext4 file system that can be made to fail: " << files.refusal();
        }
        const std::string name = saving_stores::file_name(kind);
        const std::string host_file = host.file(name);
        saving_stores::create_store(kind, host_file, Map{{Value("k"), Value("old")}});
        const std::string old_bytes = read_bytes(host_file);
        const std::string path = folder + "/" + name;
        write_bytes(path, "");
        ASSERT_EQ(mount(host_file.c_str(), path.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        struct stat host_status {};
        ASSERT_EQ(stat(host_file.c_str(), &host_status), 0);

        FailAfterWriteInPlace calls(files, host_status.st_ino);
        std::string save;
        {
            const ScopedFileCalls faulty(calls);
            save = failure_summary([&] { saving_stores::open_store(kind, path)("k", Value("new")); });
        }
        ASSERT_TRUE(calls.failed) << "the save wrote the file in place";
        struct stat copy_status {};
        EXPECT_EQ(lstat((folder + "/" + settings_files::kept_copy_name(name)).c_str(), &copy_status), 0)
            << "the kept copy stays on the failed file system";
        // The save fails and the file has its old content again: the line store because its copy
        // still counts, the JSON, TOML and YAML stores also because they cannot remove their backup.
        EXPECT_NE(save, "no failure");
        if (kind == "line") {
            EXPECT_THAT(save, HasSubstr("could be neither removed nor made writable by its group: Read-only file "
                                        "system; " +
                                        common::repr(path) + " keeps its old content and is not saved"));
        }
        const auto value_in = [&kind](const std::string& at) {
            const Map read = saving_stores::read_store(kind, at);
            const Value* value = read.find(Value("k"));
            return value != nullptr ? shown(*value) : std::string("missing");
        };
        EXPECT_EQ(read_bytes(host_file), old_bytes) << "the file holds its old content again";
        EXPECT_EQ(value_in(path), shown(Value("old"))) << "a load reads the old content";
        EXPECT_EQ(read_bytes(host_file), old_bytes) << "and leaves the file as it is";
        umount2(path.c_str(), MNT_DETACH);
    }
}

}  // namespace
}  // namespace settings_files_test
