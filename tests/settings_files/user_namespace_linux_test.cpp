// Inside a user namespace other than the first, as in a rootless container, a file whose owner
// the namespace does not map shows as the overflow user (65534), and so does every file of the
// container's own `nobody`, which shares that id. A save never gives a file to that user, and
// no kept copy beside a file of that user counts as a save's own.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "child_answer_linux.h"
#include "mount_namespace_linux.h"
#include "mounted_file_linux.h"
#include "saving_stores.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

// The container maps its ids 0 to 65535 to the host's from 100000 on, as rootless containers do.
constexpr uid_t container_root = 100000;
constexpr uid_t container_nobody = container_root + 65534;
constexpr char container_map[] = "0 100000 65536";
constexpr uid_t unmapped_user = 5000;  // a host user that the container does not map

// Runs the action as the root of a new user namespace of the container's ids, in a child, and
// answers what it returned.
std::string as_container_root(const std::function<std::string()>& action) {
    return in_user_namespace(container_root, container_map, action);
}

// Why the tests cannot build a container here; empty where they can.
std::string container_refusal() {
    if (geteuid() != 0) {
        return "needs root: the host maps the container's ids and gives files to users it does not map";
    }
    const std::string probe = as_container_root([] { return std::string("a container's root"); });
    return probe == "a container's root" ? "" : "no user namespace can be made here: " + probe;
}

// "owner:group mode", the ids as the host sees them.
std::string described(uid_t owner, gid_t group, mode_t mode) {
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o", static_cast<unsigned>(owner), static_cast<unsigned>(group),
                  static_cast<unsigned>(mode & 07777));
    return text;
}

std::string ownership(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return path + ": " + std::strerror(errno);
    }
    return described(status.st_uid, status.st_gid, status.st_mode);
}

Map token(const std::string& value) {
    return Map{{Value("token"), Value(value)}};
}

std::string token_in(const std::string& kind, const std::string& path) {
    const Map read = saving_stores::read_store(kind, path);
    const Value* value = read.find(Value("token"));
    return value != nullptr ? value->as_text() : "(none)";
}

class UserNamespaceTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string refusal = container_refusal();
        if (!refusal.empty()) {
            GTEST_SKIP() << refusal;
        }
    }
};

// The container's root saves a file of a host user it does not map, in its own folder. The new
// file is the saver's, and takes its group too where the old one's showed as the overflow group,
// which then gets no more rights than others had; given to the overflow ids, it would belong to
// the container's `nobody`, who could then write it.
TEST_F(UserNamespaceTest, ASaveByTheContainersRootNeverGivesTheFileToTheOverflowUser) {
    struct Row {
        gid_t group;
        // Writable by the container's root through the group or others: its capabilities reach
        // no file of an unmapped owner, so one of 0644 it may not save at all.
        mode_t mode;
        const char* saved;
    };
    const Row rows[] = {
        {unmapped_user, 0676, "100000:100000 0666"},
        {container_root, 0664, "100000:100000 0664"},
    };
    for (const std::string& kind : saving_stores::available_kinds()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(kind + ", the file " + described(unmapped_user, row.group, row.mode));
            const TemporaryFolder folder;
            ASSERT_EQ(chown(folder.path().c_str(), container_root, container_root), 0);
            const std::string path = folder.file(saving_stores::file_name(kind));
            saving_stores::create_store(kind, path, token("old"));
            ASSERT_EQ(chown(path.c_str(), unmapped_user, row.group), 0);
            ASSERT_EQ(chmod(path.c_str(), row.mode), 0);

            const std::string saved = as_container_root(
                [&] { return failure_summary([&] { saving_stores::open_store(kind, path)("token", Value("new")); }); });
            EXPECT_EQ(saved, "no failure");
            EXPECT_EQ(ownership(path), row.saved);
            EXPECT_EQ(token_in(kind, path), "new");
            EXPECT_EQ(folder.entries(), Names{saving_stores::file_name(kind)});
        }
    }
}

// A file of a host user that the container does not map, mounted into the container's folder,
// with a copy beside it as a dead save leaves it, but of the container's `nobody`, who may make
// files there. Both show as the overflow user: the copy is no save's own, whether the container's
// root may only read the file or may write it too.
TEST_F(UserNamespaceTest, NoKeptCopyBesideAFileOfAnUnmappedOwnerCounts) {
    const PrivateMountNamespace mounts;
    if (!mounts.refusal().empty()) {
        GTEST_SKIP() << "needs a private mount namespace to mount a file: " << mounts.refusal();
    }
    struct Row {
        gid_t group;
        mode_t mode;
    };
    const Row rows[] = {{unmapped_user, 0644}, {container_root, 0664}};
    for (const std::string& kind : saving_stores::available_kinds()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(kind + ", the file " + described(unmapped_user, row.group, row.mode));
            const MountedFile mounted(saving_stores::file_name(kind));
            ASSERT_EQ(mounted.failure(), "") << "cannot mount a file on " << mounted.path;
            ASSERT_EQ(chown(mounted.container.path().c_str(), container_root, container_root), 0);
            saving_stores::create_store(kind, mounted.path, token("in the file"));
            ASSERT_EQ(chown(mounted.path.c_str(), unmapped_user, row.group), 0);
            ASSERT_EQ(chmod(mounted.path.c_str(), row.mode), 0);
            const std::string file_bytes = read_bytes(mounted.path);
            const TemporaryFolder scratch;
            saving_stores::create_store(kind, scratch.file("planted"), token("in the copy"));
            const std::string copy_bytes = read_bytes(scratch.file("planted"));
            write_bytes(mounted.kept_copy, copy_bytes);
            ASSERT_EQ(chown(mounted.kept_copy.c_str(), container_nobody, container_nobody), 0);
            ASSERT_EQ(chmod(mounted.kept_copy.c_str(), 0644), 0);

            const std::string loaded = as_container_root([&] {
                std::string token;
                const std::exception_ptr failure = failure_of([&] { token = token_in(kind, mounted.path); });
                return failure ? failure_text(failure) : token;
            });
            EXPECT_EQ(loaded, "in the file");
            EXPECT_EQ(read_bytes(mounted.path), file_bytes) << "the file is unchanged";
            EXPECT_EQ(read_bytes(mounted.kept_copy), copy_bytes) << "the copy is left alone";
        }
    }
}

}  // namespace
}  // namespace settings_files_test
