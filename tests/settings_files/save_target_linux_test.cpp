// What a save may replace on Linux: a regular file this user could open for writing, or a
// missing name, reached through any links. Everything else stays as it was.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "common/descriptor_posix.h"
#include "common/error.h"
#include "saving_stores.h"
#include "settings_files/file_system.h"
#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"
#include "support/child_process.h"
#include "unprivileged_user_linux.h"

namespace settings_files_test {
namespace {

// Uses lstat, not stat, so a symbolic link reports its own type and a test can see whether a save
// put a file in its place. The result holds type and permission bits together: callers mask with
// S_IFMT or 07777. If lstat fails, the expectation is recorded and the zeroed status gives 0.
mode_t mode_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
    return status.st_mode;
}

// Gives the text stored in the link, unresolved, so a relative target comes back relative. It
// throws when the path is not a link, which fails the test if a save replaced the link with a
// file.
std::string link_text(const std::string& path) {
    return std::filesystem::read_symlink(path).string();
}

// The id of a process that has ended and been reaped: no process of that id runs now.
unsigned long ended_process_id() {
    test_support::ChildProcess ended("/bin/true", {});
    while (!ended.ended()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ended.id();
}

// Gives each test a new folder holding one settings file with charge_monitor=off. The tests save
// "on", so comparing bytes tells whether a save took place.
class SaveTargetTest : public testing::Test {
protected:
    void SetUp() override { write_bytes(path_, old_bytes_); }

    // Compares the whole listing, so a surplus name fails as well as a missing one. The names must
    // be given in sorted order, and names with a leading dot, as temporary files have, count too.
    void expect_no_temporary_file(const std::vector<std::string>& names) {
        EXPECT_EQ(folder_.entries(), names) << "no temporary file is left behind";
    }

    // Must stay declared before path_, whose initializer calls folder_.file(): members are
    // initialized in the order of their declaration.
    TemporaryFolder folder_;
    std::string path_ = folder_.file("opts.ini");
    std::string old_bytes_ = "# Configuration\ncharge_monitor=off\n";
};

TEST_F(SaveTargetTest, AReadOnlyFileKeepsItsValueForAnOrdinaryUser) {
    // Renaming over a file needs write permission on its folder, not on the file. With the folder
    // open to all, only the file's own mode 0444 can be the ground for refusing the save.
    ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
    const std::string other = folder_.file("other.ini");
    const std::string answer = as_unprivileged_user([&] {
        // The folder must be writable for this user, or the refusal below proves nothing.
        const std::string fresh = failure_summary([&] { LineSettings(other).setsave("charge_monitor", Value("on")); });
        // The store is opened inside the callback too, so both the reading and the refused save
        // run as the ordinary user.
        const std::string read_only = failure_summary([&] {
            LineSettings store(path_);
            store.setsave("charge_monitor", Value("on"));
        });
        return fresh + "\n" + read_only;
    });
    // rfind with position 0 can match only at the start, so this asks whether the answer begins
    // with "no failure\n", that is, whether the save to the new file worked. If not, the test is
    // skipped rather than passed on a refusal by the folder.
    if (answer.rfind("no failure\n", 0) != 0) {
        GTEST_SKIP() << "an ordinary user cannot write in " << folder_.path() << " here: " << answer;
    }
    // The answer is the first save's outcome, a newline, then the second's: the chain of failures
    // from the outside in, and the innermost text. Errno 13 is EACCES.
    EXPECT_EQ(answer, "no failure\nError lsSaveError OSError | [Errno 13] Permission denied: '" + path_ + "'");
    EXPECT_EQ(read_bytes(path_), old_bytes_);
    EXPECT_EQ(mode_of(path_) & 07777, 0444u);
    expect_no_temporary_file({"opts.ini", "other.ini"});
}

TEST_F(SaveTargetTest, RootStillWritesAReadOnlyFile) {
    // The effective user id is the one to ask, since it governs what the process may do with
    // files.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: only root may write a file of mode 444";
    }
    ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
    LineSettings store(path_);
    EXPECT_TRUE(store.setsave("charge_monitor", Value("on")));
    EXPECT_EQ(read_bytes(path_), "# Configuration\ncharge_monitor=on\n");
    EXPECT_EQ(mode_of(path_) & 07777, 0444u) << "the mode is kept";
    expect_no_temporary_file({"opts.ini"});
}

// A kill at any moment of the writing must leave the folder as it was.
TEST_F(SaveTargetTest, WhileASaveWritesTheFolderHoldsOnlyTheOldFile) {
    // Takes the save apart into its steps: create_beside and write leave the folder listing and
    // the old bytes unchanged, and only commit puts the new content under the name. The checks
    // between write and commit stand for a kill at that point.
    const auto pending = settings_files::real_file_system().create_beside(path_);
    pending->write("# Configuration\ncharge_monitor=on\n");
    expect_no_temporary_file({"opts.ini"});
    EXPECT_EQ(read_bytes(path_), old_bytes_);
    pending->commit();
    expect_no_temporary_file({"opts.ini"});
    EXPECT_EQ(read_bytes(path_), "# Configuration\ncharge_monitor=on\n");
}

// A kill between naming a save's temporary file and renaming it leaves the file behind: the
// next save of the same file removes it, once its writer is gone.
TEST_F(SaveTargetTest, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
    const std::string gone = std::to_string(ended_process_id());
    const test_support::ChildProcess alive("/bin/sleep", {"600"});  // killed when the test ends
    // A temporary name is a dot, the file's name, ".tmp", the writer's process id, "-" and a
    // number. If the ended process had id 4321, the second entry is ".opts.ini.tmp4321-12".
    const std::vector<std::string> left = {
        ".opts.ini.tmp" + gone + "-0",
        ".opts.ini.tmp" + gone + "-12",
        // The backup's own temporary file, from a JSON save.
        ".settings.json~.tmp" + gone + "-0",
        ".settings.json.tmp" + gone + "-3",
    };
    // Each entry misses one condition for removal: a writer that has ended, no lock, the saved
    // file's own name, a number at the end, or the leading dot.
    const std::vector<std::string> kept = {
        ".opts.ini.tmp" + std::to_string(alive.id()) + "-0",  // its writer still runs
        ".opts.ini.tmp" + gone + "-1",                        // locked: its writer still runs elsewhere
        ".other.ini.tmp" + gone + "-0",                       // another file's
        ".opts.ini.tmp" + gone + "-x",                        // not a name saves give
        "opts.ini.tmp" + gone + "-0",
    };
    for (const std::string& name : left) {
        write_bytes(folder_.file(name), std::string(1 << 20, 'x'));
    }
    for (const std::string& name : kept) {
        write_bytes(folder_.file(name), "kept");
    }
    // kept[1] is the entry described as locked, so this index must follow any reordering of the
    // list. The flock lasts as long as the descriptor is open, hence `lock` has to outlive the
    // saves below.
    const common::Descriptor lock(open(folder_.file(kept[1]).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(lock.get(), LOCK_EX), 0);
    // The JSON store clears the two leftovers of settings.json and its backup, the line store
    // below the two of opts.ini.
    saving_stores::create_store("json", folder_.file("settings.json"), Map{{Value("a"), Value(1)}});
    saving_stores::open_store("json", folder_.file("settings.json"))("b", Value(2));
    LineSettings store(path_);
    ASSERT_TRUE(store.setsave("charge_monitor", Value("on")));
    std::vector<std::string> names = kept;
    names.insert(names.end(), {"opts.ini", "settings.json"});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder_.entries(), names);
}

TEST_F(SaveTargetTest, WhatIsNoRegularFileIsNeverReplaced) {
    const std::string fifo = folder_.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::filesystem::create_symlink("fifo", folder_.file("to-fifo"));
    // The two links point at each other, so following either one never reaches a file and the
    // system answers with ELOOP, errno 40.
    std::filesystem::create_symlink("loop-b", folder_.file("loop-a"));
    std::filesystem::create_symlink("loop-a", folder_.file("loop-b"));
    std::vector<std::string> names = {"fifo", "loop-a", "loop-b", "opts.ini", "to-fifo"};
    // A private copy of /dev/null: replacing the real one would harm the machine.
    const bool device_made = mknod(folder_.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (device_made) {
        // Position 3 lies between "loop-b" and "opts.ini", which keeps the list sorted as the
        // final comparison needs: fifo, loop-a, loop-b, null, opts.ini, to-fifo.
        names.insert(names.begin() + 3, "null");
    } else {
        std::cout << "no character device case: mknod needs CAP_MKNOD\n";
    }
    // One target to refuse: its name in the folder, the exact failure text, and the type lstat
    // must still report afterwards. For a link that is S_IFLNK, whatever it leads to.
    struct Case {
        std::string name;
        std::string text;
        mode_t type;
    };
    std::vector<Case> cases = {
        {"fifo", "Not a regular file: '" + fifo + "'", S_IFIFO},
        {"to-fifo", "Not a regular file: '" + folder_.file("to-fifo") + "'", S_IFLNK},
        {"loop-a", "[Errno 40] Too many levels of symbolic links: '" + folder_.file("loop-a") + "'", S_IFLNK},
    };
    if (device_made) {
        cases.push_back({"null", "Not a regular file: '" + folder_.file("null") + "'", S_IFCHR});
    }
    for (const Case& item : cases) {
        const std::string target = folder_.file(item.name);
        // The store is opened on the regular file and only the save is aimed at the special one,
        // so the failure comes from saving and not from loading.
        LineSettings store(path_);
        const auto failure = failure_of([&] { store.save(target); });
        // A direct save() reports lsSaveError outermost; the further "Error" seen with setsave in
        // the read-only test is absent here.
        EXPECT_EQ(failure_chain(failure), (Chain{"lsSaveError", "OSError"})) << item.name;
        EXPECT_EQ(failure_text(failure), item.text);
        EXPECT_EQ(mode_of(target) & S_IFMT, item.type) << item.name << " was replaced";
    }
    // The loop sees only the link itself in the "to-fifo" case. This check shows that the pipe
    // behind it was not replaced either.
    EXPECT_EQ(mode_of(fifo) & S_IFMT, static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(link_text(folder_.file("to-fifo")), "fifo");
    expect_no_temporary_file(names);
}

TEST_F(SaveTargetTest, LinksAreWrittenThroughAndKept) {
    std::filesystem::create_directory(folder_.path() / "real");
    struct Case {
        std::string link;
        std::string points_to;
        std::string written;  // the file that ends up holding the settings
    };
    // The cases are a link to an existing file, relative and absolute links to missing files, and
    // a chain of two links: to-dangling leads to dangling-2, which leads to real/chained.ini.
    // Relative texts are resolved from the folder that holds the link.
    const std::vector<Case> cases = {
        {"live", "opts.ini", "opts.ini"},
        {"dangling", "real/keys.ini", "real/keys.ini"},
        {"dangling-absolute", folder_.file("real/absolute.ini"), "real/absolute.ini"},
        {"to-dangling", "dangling-2", "real/chained.ini"},
    };
    std::filesystem::create_symlink("real/chained.ini", folder_.file("dangling-2"));
    for (const Case& item : cases) {
        const std::string link = folder_.file(item.link);
        std::filesystem::create_symlink(item.points_to, link);
        // A link to nothing is no file yet: the store makes it, through the link.
        LineSettings store(link);
        ASSERT_TRUE(store.setsave("charge_monitor", Value("on"))) << item.link;
        EXPECT_EQ(link_text(link), item.points_to) << item.link << " is no longer the same link";
        // The same bytes are expected for every case: a file made through a dangling link also
        // begins with the "# Configuration" line.
        EXPECT_EQ(read_bytes(folder_.file(item.written)), "# Configuration\ncharge_monitor=on\n") << item.link;
        EXPECT_TRUE(S_ISREG(mode_of(folder_.file(item.written)))) << item.link;
    }
    expect_no_temporary_file(
        {"dangling", "dangling-2", "dangling-absolute", "live", "opts.ini", "real", "to-dangling"});
    std::vector<std::string> written;
    // The targets' own folder is listed as well, since a temporary file made beside a target would
    // not show in the outer folder. Directory iteration has no set order, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path() / "real")) {
        written.push_back(entry.path().filename().string());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"absolute.ini", "chained.ini", "keys.ini"}));
}

// The JSON, TOML and YAML stores read and write only what the option-per-line store does: a
// regular file or a missing name, reached through any links, which stay as they are.
class StoreTargetTest : public testing::Test {
protected:
    // Leaves out the option-per-line store, which the tests above cover. "line" must be among the
    // available kinds, because erase needs an iterator to an element.
    static std::vector<std::string> mapping_kinds() {
        std::vector<std::string> kinds = saving_stores::available_kinds();
        kinds.erase(std::find(kinds.begin(), kinds.end(), "line"));
        return kinds;
    }

    // A value that the kind's writer refuses part-way through a save.
    static Value unwritable(const std::string& kind) {
        if (kind == "json") {
            return Value(Date{2024, 1, 5});  // no encoder for dates
        }
        if (kind == "toml") {
            return Value();  // TOML has no null
        }
        // Reached for every kind other than json and toml, so a new kind needs a branch of its own
        // unless its writer refuses this byte too.
        return Value(std::string("\xff"));  // no UTF-8
    }

    TemporaryFolder folder_;
};

// Opening the pipe to read could wait for a writer, and reading /dev/zero would never end, so the
// type must be checked before any content is read. The message names the path the caller gave,
// "to-zero", not the device behind it.
TEST_F(StoreTargetTest, NoSpecialFileIsReadOrWritten) {
    const std::string fifo = folder_.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const std::string to_zero = folder_.file("to-zero");
    std::filesystem::create_symlink("/dev/zero", to_zero);
    for (const std::string& kind : mapping_kinds()) {
        for (const std::string& target : {fifo, to_zero}) {
            const std::string expected = "OSError | Not a regular file: '" + target + "'";
            EXPECT_EQ(failure_summary([&] { saving_stores::read_store(kind, target); }), expected) << kind;
            EXPECT_EQ(failure_summary([&] {
                          saving_stores::create_store(kind, target, Map{{Value("a"), Value(1)}});
                      }),
                      expected)
                << kind;
        }
    }
    EXPECT_EQ(mode_of(fifo) & S_IFMT, static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(link_text(to_zero), "/dev/zero");
    EXPECT_EQ(folder_.entries(), (Names{"fifo", "to-zero"})) << "no backup and no temporary file";
}

// For each kind, a refused save goes first through a symbolic link to a file, one to a missing
// name, and a hard-linked file, and must change nothing. Then good saves go through the two
// symbolic links and must reach their targets.
TEST_F(StoreTargetTest, SavesThroughALinkWriteItsTargetAndAFailedOneLeavesItByteForByte) {
    std::filesystem::create_directory(folder_.path() / "real");
    Names links;
    for (const std::string& kind : mapping_kinds()) {
        SCOPED_TRACE(kind);
        const std::string name = saving_stores::file_name(kind);
        const std::string live = folder_.file("live-" + name);
        const std::string dangling = folder_.file("dangling-" + name);
        const std::string hard = folder_.file("hard-" + name);
        const std::string live_target = folder_.file("real/live-" + name);
        const std::string new_target = folder_.file("real/new-" + name);
        const std::string other_name = folder_.file("real/hard-" + name);
        saving_stores::create_store(kind, live_target, Map{{Value("a"), Value("old")}});
        saving_stores::create_store(kind, hard, Map{{Value("a"), Value("old")}});
        // Gives the file a second name in the other folder, so the failed save can be checked
        // under both names.
        std::filesystem::create_hard_link(hard, other_name);
        std::filesystem::create_symlink("real/live-" + name, live);
        std::filesystem::create_symlink("real/new-" + name, dangling);
        const std::string old_bytes = read_bytes(live_target);
        for (const std::string& path : {live, dangling, hard}) {
            // Any failure will do here, as each kind's writer words its refusal differently.
            EXPECT_NE(failure_summary([&] { saving_stores::open_store(kind, path)("bad", unwritable(kind)); }),
                      "no failure")
                << path;
        }
        EXPECT_EQ(link_text(live), "real/live-" + name);
        EXPECT_EQ(link_text(dangling), "real/new-" + name);
        EXPECT_EQ(read_bytes(live_target), old_bytes);
        // A failed save through the dangling link must not leave an empty or partial target
        // behind.
        EXPECT_FALSE(std::filesystem::exists(new_target));
        // old_bytes was read from live_target, but it serves here too: both files were created by
        // the same kind of store from the same map.
        EXPECT_EQ(read_bytes(hard), old_bytes);
        EXPECT_EQ(read_bytes(other_name), old_bytes);

        for (const std::string& path : {live, dangling}) {
            saving_stores::open_store(kind, path)("b", Value("new"));
        }
        EXPECT_EQ(link_text(live), "real/live-" + name);
        EXPECT_EQ(link_text(dangling), "real/new-" + name);
        for (const std::string& target : {live_target, new_target}) {
            // Reads the target by its own name rather than through the link, so the check holds
            // only if the save arrived there. The assertion on find comes first because the next
            // line dereferences its result.
            const Map written = saving_stores::read_store(kind, target);
            ASSERT_NE(written.find(Value("b")), nullptr) << target;
            EXPECT_EQ(*written.find(Value("b")), Value("new")) << target;
        }
        // Only the live target had an earlier key, and saving "b" must not lose it.
        EXPECT_EQ(*saving_stores::read_store(kind, live_target).find(Value("a")), Value("old"));
        EXPECT_TRUE(S_ISREG(mode_of(new_target)));
        links.insert(links.end(), {"dangling-" + name, "hard-" + name, "live-" + name});
    }
    links.push_back("real");
    std::sort(links.begin(), links.end());
    EXPECT_EQ(folder_.entries(), links) << "no backup and no temporary file";
}

}  // namespace
}  // namespace settings_files_test
