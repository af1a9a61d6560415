// Inside a user namespace other than the first, as in a rootless container, a file whose owner
// the namespace does not map shows as the overflow user (65534), and so does every file of the
// container's own `nobody`, which shares that id. A save never gives a file to that user, and
// no kept copy beside a file of that user counts as a save's own.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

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

bool write_text(const std::string& path, const std::string& text) {
    const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool written = file >= 0 && write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (file >= 0) {
        close(file);
    }
    return written;
}

std::string read_to_end(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// Runs the action as the root of a new user namespace of the container's ids, in a child (a
// forked child is single-threaded, as unshare needs), and answers what it returned. The host
// maps the ids, as a container's runtime does; the child drops the host's groups, which the
// namespace could not show, before it becomes root there.
std::string as_container_root(const std::function<std::string()>& action) {
    int answer[2];
    int unshared[2];
    int mapped[2];
    if (pipe2(answer, O_CLOEXEC) != 0 || pipe2(unshared, O_CLOEXEC) != 0 || pipe2(mapped, O_CLOEXEC) != 0) {
        return std::string("no pipe: ") + std::strerror(errno);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        close(unshared[0]);
        close(mapped[1]);
        std::string text;
        char go = 0;
        if (unshare(CLONE_NEWUSER) != 0) {
            text = std::string("no user namespace: ") + std::strerror(errno);
        } else if (write(unshared[1], "u", 1) != 1 || read(mapped[0], &go, 1) != 1) {
            text = "the host did not map the container's ids";
        } else if (setgroups(0, nullptr) != 0 || setresgid(0, 0, 0) != 0 || setresuid(0, 0, 0) != 0) {
            text = std::string("could not become the container's root: ") + std::strerror(errno);
        } else {
            text = action();
        }
        const ssize_t written = write(answer[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(answer[1]);
    close(unshared[1]);
    close(mapped[0]);
    char ready = 0;
    const std::string proc = "/proc/" + std::to_string(child) + "/";
    if (read(unshared[0], &ready, 1) == 1 && write_text(proc + "uid_map", container_map) &&
        write_text(proc + "gid_map", container_map)) {
        if (write(mapped[1], "m", 1) != 1) {
            // The child is gone: its answer says why.
        }
    }
    close(mapped[1]);
    close(unshared[0]);
    std::string text = read_to_end(answer[0]);
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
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
