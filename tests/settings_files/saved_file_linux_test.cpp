// What a save on Linux keeps of the file it replaces, for every store: the owner and group,
// and the privacy of a private file while its new content is written, also where the file
// system makes no unnamed files or a system without /proc cannot name them.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "mount_namespace_linux.h"
#include "saving_stores.h"
#include "settings_files/file_calls_linux.h"
#include "settings_files/test_support.h"
#include "unprivileged_user_linux.h"

namespace settings_files_test {
namespace {

using settings_files::FileCalls;
using settings_files::ScopedFileCalls;

struct stat status_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
    return status;
}

// "owner:group mode" of a file, as a test compares it.
std::string ownership(const std::string& path) {
    const struct stat status = status_of(path);
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o", static_cast<unsigned>(status.st_uid),
                  static_cast<unsigned>(status.st_gid), static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

const Map& old_settings() {
    static const Map settings{{Value("token"), Value("secret")}};
    return settings;
}

// The value of a key in what a store of the kind reads from the file; null when it is missing.
Value saved_value(const std::string& kind, const std::string& path, const std::string& key) {
    const Map read = saving_stores::read_store(kind, path);
    const Value* value = read.find(Value(key));
    return value != nullptr ? *value : Value();
}

// Saves a changed key through a store of the kind, as a running program would.
void save_changed(const std::string& kind, const std::string& path) {
    saving_stores::open_store(kind, path)("changed", Value("yes"));
}

// Sets the process's umask while alive.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
    ~ScopedUmask() { umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

TEST(SavedFileTest, TheOwnerAndGroupAreKept) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: only root may save a file that another user owns and keep that owner";
    }
    TemporaryFolder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    constexpr gid_t users_group = 100;  // a group the unprivileged user is not in by itself
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string path = folder.file(saving_stores::file_name(kind));
        saving_stores::create_store(kind, path, old_settings());

        // Root saves a private file of another user's: it stays theirs, and private.
        ASSERT_EQ(chown(path.c_str(), unprivileged_id, unprivileged_id), 0);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        save_changed(kind, path);
        EXPECT_EQ(ownership(path), "65534:65534 0600");

        // A user may not give the file away, but may keep a group that they are in.
        ASSERT_EQ(chown(path.c_str(), 0, users_group), 0);
        ASSERT_EQ(chmod(path.c_str(), 0660), 0);
        const std::string in_group =
            as_unprivileged_user([&] { return failure_summary([&] { save_changed(kind, path); }); }, users_group);
        EXPECT_EQ(in_group, "no failure");
        EXPECT_EQ(ownership(path), "65534:100 0660");

        // Nor a group they are not in, on a file of theirs or another's: the save goes on all the
        // same, and the saver's own group, which takes the place of the file's, gets no more than
        // others had, nor set-group-ID.
        for (const auto& [owner, mode, saved] : {std::tuple<uid_t, mode_t, const char*>{0, 0666, "65534:65534 0666"},
                                                 {unprivileged_id, 0640, "65534:65534 0600"},
                                                 {unprivileged_id, 02674, "65534:65534 0644"}}) {
            ASSERT_EQ(chown(path.c_str(), owner, users_group), 0);
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            const std::string outside =
                as_unprivileged_user([&] { return failure_summary([&] { save_changed(kind, path); }); });
            EXPECT_EQ(outside, "no failure");
            EXPECT_EQ(ownership(path), saved);
        }
        EXPECT_EQ(folder.entries(), Names{saving_stores::file_name(kind)});
        std::remove(path.c_str());
    }
}

// The calls of a file system that makes no unnamed files (NFS, CIFS, some FUSE and overlay
// file systems), which note the mode of each temporary file when it is made and at each write.
class NamedFilesOnly final : public FileCalls {
public:
    int open_file(const char* path, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        const int descriptor = FileCalls::open_file(path, flags, mode);
        if (descriptor >= 0) {
            note("made", descriptor);
        }
        return descriptor;
    }

    ssize_t write_file(int descriptor, const void* bytes, std::size_t count) override {
        note("written", descriptor);
        return FileCalls::write_file(descriptor, bytes, count);
    }

    // "made 0600", "written 0600", ... in the order they happened.
    std::vector<std::string> modes;

private:
    void note(const char* what, int descriptor) {
        struct stat status {};
        fstat(descriptor, &status);
        char text[32];
        std::snprintf(text, sizeof text, "%s %04o", what, static_cast<unsigned>(status.st_mode & 07777));
        modes.emplace_back(text);
    }
};

// Every temporary file of a private file's save is private from its making to its last
// byte: another user watching the folder can open none of them. The backup is such a file.
TEST(SavedFileTest, NoTemporaryFileOfAPrivateFileCanBeReadByOthers) {
    const ScopedUmask usual_mask(022);
    TemporaryFolder folder;
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string path = folder.file(saving_stores::file_name(kind));
        saving_stores::create_store(kind, path, old_settings());
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        NamedFilesOnly calls;
        {
            const ScopedFileCalls named_only(calls);
            save_changed(kind, path);
        }
        // The JSON, TOML and YAML stores write their backup and the file; the other, the file.
        const std::size_t files = kind == "line" ? 1 : 2;
        std::vector<std::string> expected(files, "made 0600");
        expected.resize(2 * files, "written 0600");
        std::sort(calls.modes.begin(), calls.modes.end());
        EXPECT_EQ(calls.modes, expected);
        EXPECT_EQ(ownership(path).substr(ownership(path).size() - 4), "0600");
        EXPECT_EQ(saved_value(kind, path, "changed"), Value("yes"));
        EXPECT_EQ(folder.entries(), Names{saving_stores::file_name(kind)}) << "no temporary file is left";
        std::remove(path.c_str());
    }
}

// The calls of a system where an unnamed file cannot be given a name, as without /proc, and
// where, optionally, no named file can be made either.
class NoNaming final : public FileCalls {
public:
    explicit NoNaming(int named_error) : named_error_(named_error) {}

    int open_file(const char* path, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) != O_TMPFILE && named_error_ != 0) {
            errno = named_error_;
            return -1;
        }
        return FileCalls::open_file(path, flags, mode);
    }

    int name_file(int, const char*) override {
        errno = ENOENT;
        return -1;
    }

private:
    int named_error_;
};

// An unnamed file that cannot be named takes the named path; only when that fails too does the
// save fail, with that path's own failure.
TEST(SavedFileTest, AnUnnamedFileThatCannotBeNamedIsSavedThroughANamedOne) {
    TemporaryFolder folder;
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string path = folder.file(saving_stores::file_name(kind));
        saving_stores::create_store(kind, path, old_settings());
        const std::string old_bytes = read_bytes(path);
        NoNaming no_name(0);
        {
            const ScopedFileCalls calls(no_name);
            save_changed(kind, path);
        }
        EXPECT_EQ(saved_value(kind, path, "changed"), Value("yes"));
        EXPECT_EQ(folder.entries(), Names{saving_stores::file_name(kind)});

        write_bytes(path, old_bytes);
        NoNaming nothing_at_all(EDQUOT);
        std::string failure;
        {
            const ScopedFileCalls calls(nothing_at_all);
            failure = failure_summary([&] { save_changed(kind, path); });
        }
        // The backup, where there is one, is the first file saved.
        EXPECT_NE(failure.find("| [Errno 122] Disk quota exceeded: '" + path), std::string::npos) << failure;
        EXPECT_EQ(read_bytes(path), old_bytes);
        EXPECT_EQ(folder.entries(), Names{saving_stores::file_name(kind)});
        std::remove(path.c_str());
    }
}

// Some containers and sandboxes mount no /proc: every store still saves.
TEST(SavedFileTest, SavesWorkWithoutProc) {
    TemporaryFolder folder;
    const PrivateMountNamespace mounts;
    if (!mounts.refusal().empty()) {
        GTEST_SKIP() << "needs a private mount namespace to take /proc away: " << mounts.refusal();
    }
    ASSERT_EQ(umount2("/proc", MNT_DETACH), 0) << std::strerror(errno);
    ASSERT_NE(access("/proc/self", F_OK), 0) << "/proc is still there";
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string path = folder.file(saving_stores::file_name(kind));
        EXPECT_EQ(failure_summary([&] { saving_stores::create_store(kind, path, old_settings()); }), "no failure");
        EXPECT_EQ(failure_summary([&] { save_changed(kind, path); }), "no failure");
        EXPECT_EQ(saved_value(kind, path, "token"), Value("secret"));
    }
}

}  // namespace
}  // namespace settings_files_test
