// A settings path walked a name at a time must end at the file the kernel itself would open
// through the same path, never at another one: the links of /proc, a trailing slash after a link,
// and a walk whose spelled-out path grows past the kernel's limit of a path's length.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "saving_stores.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

Map token(const std::string& text) {
    return Map{{Value("who"), Value(text)}};
}

// What a load of `path` answers: the value of "who", or the failure.
std::string loaded_token(const std::string& kind, const std::string& path) {
    std::string answer = "no value";
    const std::string failure = failure_summary([&] {
        const Map read = saving_stores::read_store(kind, path);
        if (const Value* who = read.find(Value("who"))) {
            answer = who->as_text();
        }
    });
    return failure == "no failure" ? answer : "failure: " + failure;
}

// /proc/<pid>/fd/<n> leads to the open file itself, whatever its name has become; the text the
// link reads as ("<old name> (deleted)") is no path to it, and anybody may make a file so named.
TEST(WalkedPathTest, AnOpenFileReachedThroughProcIsThatFileNeverOneNamedLikeIt) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        TemporaryFolder folder;
        const std::string path = folder.file(saving_stores::file_name(kind));
        saving_stores::create_store(kind, path, token("the open file"));
        const int open_file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(open_file, 0) << std::strerror(errno);
        ASSERT_EQ(unlink(path.c_str()), 0);
        saving_stores::create_store(kind, path + " (deleted)", token("planted"));
        const std::string through_proc = "/proc/self/fd/" + std::to_string(open_file);
        ASSERT_NE(std::filesystem::read_symlink(through_proc).string().find("(deleted)"), std::string::npos);

        const std::string loaded = loaded_token(kind, through_proc);
        close(open_file);
        EXPECT_NE(loaded, "planted") << "the load read the file named like the link's text, not the open file";
    }
}

// A process of another mount namespace: a tmpfs mounted over `folder` there holds its own
// settings file. Ends when the pipe it was given closes.
pid_t start_other_namespace(const std::string& folder, const std::string& name, const std::string& bytes,
                            int& keep_alive) {
    int ready[2];
    int alive[2];
    if (pipe(ready) != 0 || pipe(alive) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(alive[1]);
        char result = 'n';
        if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", folder.c_str(), "tmpfs", 0, nullptr) == 0) {
            const std::string file = folder + "/" + name;
            const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0 && write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
                result = 'y';
            }
        }
        if (write(ready[1], &result, 1) != 1 || result != 'y') {
            _exit(1);
        }
        char ignored;
        while (read(alive[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(alive[0]);
    char result = 'n';
    if (child < 0 || read(ready[0], &result, 1) != 1 || result != 'y') {
        close(ready[0]);
        close(alive[1]);
        if (child > 0) {
            waitpid(child, nullptr, 0);
        }
        return -1;
    }
    close(ready[0]);
    keep_alive = alive[1];
    return child;
}

// /proc/<pid>/root leads into the root of that process, which in another mount namespace holds
// other files at the same names: its text ("/") would lead into this process's own root. A tool
// that edits a container's settings through it must never read or write the host's file.
TEST(WalkedPathTest, AProcessRootInAnotherMountNamespaceLeadsIntoItNeverToTheHostsFile) {
    TemporaryFolder folder;
    const std::string inside = folder.file("container");
    std::filesystem::create_directory(inside);
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string name = saving_stores::file_name(kind);
        const std::string host_file = inside + "/" + name;
        saving_stores::create_store(kind, host_file, token("host"));
        const std::string host_bytes = read_bytes(host_file);
        // The other namespace's file: what this store kind wrote, with another token.
        TemporaryFolder scratch;
        saving_stores::create_store(kind, scratch.file(name), token("container"));
        int keep_alive = -1;
        const pid_t other = start_other_namespace(inside, name, read_bytes(scratch.file(name)), keep_alive);
        if (other < 0) {
            GTEST_SKIP() << "cannot make a mount namespace with a tmpfs of its own here (needs root)";
        }
        const std::string through_proc = "/proc/" + std::to_string(other) + "/root" + host_file;

        const std::string loaded = loaded_token(kind, through_proc);
        const std::string saved = failure_summary([&] {
            saving_stores::open_store(kind, through_proc)("who", Value("written through /proc"));
        });
        const std::string other_after = loaded_token(kind, through_proc);
        close(keep_alive);
        waitpid(other, nullptr, 0);

        EXPECT_NE(loaded, "host") << "the load read the host's file, not the one in the other namespace";
        EXPECT_EQ(read_bytes(host_file), host_bytes) << "the save wrote the host's file; its own answer: " << saved;
        if (saved == "no failure") {
            EXPECT_EQ(other_after, "written through /proc") << "a save that succeeded wrote another file";
        }
    }
}

// "<file>/" and "<file>/." name a folder: the kernel answers ENOTDIR for a regular file there,
// with or without a link earlier on the path. A save must not replace the file, which the
// option-per-line store's load, seeing no file there, has not read.
TEST(WalkedPathTest, ASettingsFileNamedAsAFolderAfterALinkIsNeitherReadNorReplaced) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        for (const char* ending : {"/", "/."}) {
            SCOPED_TRACE(kind + " " + std::string(ending));
            TemporaryFolder folder;
            std::filesystem::create_directory(folder.file("real"));
            const std::string name = saving_stores::file_name(kind);
            const std::string file = folder.file("real/" + name);
            saving_stores::create_store(kind, file, Map{{Value("who"), Value("kept")}, {Value("other"), Value("2")}});
            const std::string before = read_bytes(file);
            std::filesystem::create_directory_symlink("real", folder.file("link"));
            const std::string path = folder.file("link/" + name + ending);
            struct stat ignored {};
            ASSERT_NE(stat(path.c_str(), &ignored), 0);
            ASSERT_EQ(errno, ENOTDIR) << "the kernel's own answer for the path";

            const std::string saved = failure_summary([&] { saving_stores::open_store(kind, path)("who", Value("new")); });
            EXPECT_EQ(read_bytes(file), before) << "the save replaced " << file << "; its answer: " << saved;
            EXPECT_NE(saved, "no failure");
        }
    }
}

// The walk spells out every folder it passed, ".." and all, where the kernel keeps only where it
// stands: a path the kernel opens must not fail as too long for the walk's spelled-out form.
TEST(WalkedPathTest, AFileTheKernelReachesIsLoadedHoweverLongTheWalkedWayIs) {
    TemporaryFolder folder;
    const std::string segment(200, 'd');
    std::string deep;
    for (int level = 0; level < 18; ++level) {
        deep += segment + "/";
    }
    std::filesystem::create_directories(folder.file(deep));
    const std::string kind = "json";
    saving_stores::create_store(kind, folder.file(deep + "settings.json"), token("deep"));
    // "far" leads down the whole depth; a path that goes down it and up it again twice is short
    // as text and short where the kernel stands, but long as the walked way spells it.
    std::filesystem::create_directory_symlink(deep, folder.file("far"));
    std::string up;
    for (int level = 0; level < 18; ++level) {
        up += "../";
    }
    const std::string path = folder.file("far/" + up + "far/settings.json");
    ASSERT_LT(path.size(), 300U);
    ASSERT_EQ(read_bytes(path).empty(), false) << "the kernel opens the path";

    EXPECT_EQ(loaded_token(kind, path), "deep");
}

}  // namespace
}  // namespace settings_files_test
