// A settings file that is a mount point of its own, as a container is handed its settings from
// its host, cannot be replaced by a rename. It is saved in place, under its lock, behind a copy of
// its old content beside it: a kill or a failed write at any moment of such a save loses nothing,
// no load reads a part of one document and a part of another, and a copy that a dead save left is
// put back once, by the first load or save after it. Only a copy that is plausibly a save's own
// counts: anybody who may write in the folder can make a file of that name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/descriptor_posix.h"
#include "common/logging.h"
#include "common/repr.h"
#include "mount_namespace_linux.h"
#include "mounted_file_linux.h"
#include "save_trials.h"
#include "saving_stores.h"
#include "settings_files/file_calls_linux.h"
#include "settings_files/file_lock_linux.h"
#include "settings_files/pending_names.h"
#include "settings_files/test_support.h"
#include "unprivileged_user_linux.h"

namespace settings_files_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using common::Descriptor;

constexpr uid_t another_user = 12345;  // a user of nobody's groups, with no name

struct stat status_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
    return status;
}

bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// A document of `keys` keys, of which the first has `first_value`; `others` goes into the value
// of every other key.
Map document_with(const std::string& first_value, int keys = 500, const std::string& others = "value of") {
    Map data{{Value("first"), Value(first_value)}};
    for (int index = 0; index < keys; ++index) {
        char key[16];
        std::snprintf(key, sizeof key, "key%04d", index);
        data.set(Value(key), Value(others + " " + key));
    }
    return data;
}

// The bytes a store of the kind writes for a document.
std::string bytes_of(const std::string& kind, const Map& data) {
    const TemporaryFolder scratch;
    const std::string path = scratch.file(saving_stores::file_name(kind));
    saving_stores::create_store(kind, path, data);
    return read_bytes(path);
}

// The first key of `expected` that `read` lacks, or holds with another value; "" when it holds
// them all (a loader's defaults may add keys of their own).
std::string first_difference(const Map& read, const Map& expected) {
    for (const MapEntry& entry : expected) {
        const Value* value = read.find(entry.key);
        if (value == nullptr || !(*value == entry.value)) {
            return entry.key.as_text() + (value == nullptr ? " is lost" : " is " + shown(*value));
        }
    }
    return "";
}

// The same of what a store of the kind reads from the file.
std::string first_difference(const std::string& kind, const std::string& path, const Map& expected) {
    try {
        return first_difference(saving_stores::read_store(kind, path), expected);
    } catch (const std::exception& failure) {
        return std::string("the file cannot be read: ") + failure.what();
    }
}

std::string token_in(const std::string& kind, const std::string& path) {
    const Map read = saving_stores::read_store(kind, path);
    const Value* value = read.find(Value("token"));
    return value != nullptr ? value->as_text() : "(none)";
}

Map token(const std::string& value) {
    return Map{{Value("token"), Value(value)}};
}

// Another user made a file of the kept copy's name beside a file of the unprivileged user's that
// is no mount point, in a folder where everyone may make files but nobody may remove or replace
// another's (as /tmp). Nothing ever writes such a file in place, so no copy beside it is read,
// and none is removed: the save succeeds, and the other user's file stays as it was.
TEST(KeptCopyTest, ACopyBesideAFileThatIsNoMountPointIsNeitherReadNorRemoved) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: the copy is another user's, beside a file of the unprivileged user's";
    }
    TemporaryFolder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 01777), 0);
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string name = saving_stores::file_name(kind);
        const std::string path = folder.file(name);
        const std::string copy = folder.file(settings_files::kept_copy_name(name));
        saving_stores::create_store(kind, path, token("mine"));
        ASSERT_EQ(chown(path.c_str(), unprivileged_id, unprivileged_id), 0);
        const std::string planted = bytes_of(kind, token("planted"));
        write_bytes(copy, planted);
        ASSERT_EQ(chown(copy.c_str(), another_user, another_user), 0);
        ASSERT_EQ(chmod(copy.c_str(), 0644), 0);

        const std::string answer = as_unprivileged_user([&] {
            const std::string loaded = token_in(kind, path);
            const std::string saved =
                failure_summary([&] { saving_stores::open_store(kind, path)("token", Value("new")); });
            return loaded + " | " + saved + " | " + token_in(kind, path);
        });
        EXPECT_EQ(answer, "mine | no failure | new");
        EXPECT_EQ(read_bytes(copy), planted);
        std::remove(copy.c_str());
        std::remove(path.c_str());
    }
}

// What a save of a process that died cut short: the file, and a copy of what it held before.
// The test plants a copy as such a save leaves it, then changes it as a row says.
struct PlantedCopy {
    const char* what;
    std::function<void(const std::string& copy, const TemporaryFolder& elsewhere)> change;
    bool a_saves_own;
};

const std::vector<PlantedCopy>& planted_copies() {
    static const std::vector<PlantedCopy> copies{
        {"as a save leaves it", [](const std::string&, const TemporaryFolder&) {}, true},
        {"another user's",
         [](const std::string& copy, const TemporaryFolder&) {
             ASSERT_EQ(chown(copy.c_str(), another_user, another_user), 0);
         },
         false},
        {"writable by its group",
         [](const std::string& copy, const TemporaryFolder&) { ASSERT_EQ(chmod(copy.c_str(), 0664), 0); }, false},
        {"writable by others",
         [](const std::string& copy, const TemporaryFolder&) { ASSERT_EQ(chmod(copy.c_str(), 0646), 0); }, false},
        {"with a second name elsewhere",
         [](const std::string& copy, const TemporaryFolder& elsewhere) {
             ASSERT_EQ(link(copy.c_str(), elsewhere.file("planted").c_str()), 0);
         },
         false},
        {"a link to such a file elsewhere",
         [](const std::string& copy, const TemporaryFolder& elsewhere) {
             ASSERT_EQ(rename(copy.c_str(), elsewhere.file("planted").c_str()), 0);
             ASSERT_EQ(symlink(elsewhere.file("planted").c_str(), copy.c_str()), 0);
         },
         false},
    };
    return copies;
}

// The tests that mount files run in a mount namespace of their own.
class MountedFileTest : public testing::Test {
protected:
    void SetUp() override {
        if (!mounts_.refusal().empty()) {
            GTEST_SKIP() << "needs a private mount namespace to mount a file: " << mounts_.refusal();
        }
    }

    // A file that a store of the kind wrote with `data`, mounted as a container's settings; null,
    // with the test failed, where no file can be mounted->
    static std::unique_ptr<MountedFile> mounted_store(const std::string& kind, const Map& data) {
        auto mounted = std::make_unique<MountedFile>(saving_stores::file_name(kind));
        if (!mounted->failure().empty()) {
            ADD_FAILURE() << "cannot mount a file on " << mounted->path << ": " << mounted->failure();
            return nullptr;
        }
        saving_stores::create_store(kind, mounted->path, data);
        return mounted;
    }

private:
    const PrivateMountNamespace mounts_;
};

// A copy as a dead save leaves it is put back into the file by the first load, and goes. Any
// other is ignored by loads; a save takes its name for its own copy, and writes nothing through
// it.
TEST_F(MountedFileTest, OnlyACopyThatIsPlausiblyASavesOwnIsPutBack) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        const std::string planted = bytes_of(kind, token("in the copy"));
        for (const PlantedCopy& row : planted_copies()) {
            SCOPED_TRACE(kind + ", a copy " + row.what);
            const std::unique_ptr<MountedFile> mounted = mounted_store(kind, token("in the file"));
            ASSERT_NE(mounted, nullptr);
            const TemporaryFolder elsewhere;
            write_bytes(mounted->kept_copy, planted);
            ASSERT_EQ(chmod(mounted->kept_copy.c_str(), 0644), 0);
            ASSERT_NO_FATAL_FAILURE(row.change(mounted->kept_copy, elsewhere));

            if (row.a_saves_own) {
                EXPECT_EQ(token_in(kind, mounted->path), "in the copy");
                EXPECT_EQ(read_bytes(mounted->path), planted) << "the copy is back in the file";
                EXPECT_FALSE(exists(mounted->kept_copy)) << "the copy is gone";
            } else {
                EXPECT_EQ(token_in(kind, mounted->path), "in the file");
                EXPECT_TRUE(exists(mounted->kept_copy)) << "a load leaves the planted file alone";
            }
            EXPECT_EQ(failure_summary([&] { saving_stores::open_store(kind, mounted->path)("token", Value("saved")); }),
                      "no failure");
            EXPECT_EQ(token_in(kind, mounted->path), "saved");
            EXPECT_EQ(mounted->container.entries(), Names{mounted->name});
            if (exists(elsewhere.file("planted"))) {
                EXPECT_EQ(read_bytes(elsewhere.file("planted")), planted) << "nothing was written through it";
            }
        }
    }
}

// A save that died after its new content was on disk left the copy of the old one. A loader that
// may not write the file reads the copy, and leaves both. The first that may puts the copy back
// into the file and removes it; from then on, loads read the file, also after an edit by hand.
TEST_F(MountedFileTest, ACopyLeftByADeadSaveIsPutBackByTheFirstLoaderThatMayWriteTheFile) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<MountedFile> mounted = mounted_store(kind, document_with("v2"));
        ASSERT_NE(mounted, nullptr);
        const std::string& path = mounted->path;
        const std::string v2 = read_bytes(path);
        const std::string v1 = bytes_of(kind, document_with("v1"));
        write_bytes(mounted->kept_copy, v1);
        ASSERT_EQ(chmod(mounted->kept_copy.c_str(), 0644), 0);

        const std::string unprivileged =
            as_unprivileged_user([&] { return first_difference(kind, path, document_with("v1")); });
        EXPECT_EQ(unprivileged, "") << "a loader that may not write the file";
        EXPECT_EQ(read_bytes(path), v2) << "a loader that may not write the file";
        EXPECT_TRUE(exists(mounted->kept_copy)) << "a loader that may not write the file";

        EXPECT_EQ(first_difference(kind, path, document_with("v1")), "");
        EXPECT_EQ(read_bytes(path), v1);
        EXPECT_EQ(mounted->container.entries(), Names{mounted->name}) << "the copy is gone";

        write_bytes(path + "~", v2);
        EXPECT_EQ(first_difference(kind, path, document_with("v1")), "") << "a backup is never read";
        std::remove((path + "~").c_str());
        write_bytes(path, bytes_of(kind, document_with("v3")));
        EXPECT_EQ(first_difference(kind, path, document_with("v3")), "") << "an edit by hand";
    }
}

// Calls that hold back now and then a read of the file itself (`file`, a status of it), for up to
// 3 ms, as a busy machine may stop a load at any point of its work.
class PausedReads final : public settings_files::FileCalls {
public:
    PausedReads(const struct stat& file, unsigned seed) : file_(file), random_(seed) {}

    ssize_t read_file(int descriptor, void* bytes, std::size_t count, off_t offset) override {
        struct stat status {};
        if (fstat(descriptor, &status) == 0 && status.st_dev == file_.st_dev && status.st_ino == file_.st_ino &&
            std::uniform_int_distribution<int>(0, 3)(random_) == 0) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random_)));
        }
        return FileCalls::read_file(descriptor, bytes, count, offset);
    }

private:
    struct stat file_;
    std::mt19937 random_;
};

// One process saves two documents in turn while another loads in a loop, its reads held back now
// and then: each load reads one whole document.
TEST_F(MountedFileTest, NoLoadReadsAPartOfOneDocumentAndAPartOfAnother) {
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    constexpr int keys = 2000;
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        // Values of two lengths: the bytes of every key but the first move between the two.
        const Map documents[2] = {document_with("one", keys, "one"),
                                  document_with("two", keys, "the longer value of document two for")};
        const std::unique_ptr<MountedFile> mounted = mounted_store(kind, documents[0]);
        ASSERT_NE(mounted, nullptr);
        const std::string& path = mounted->path;

        const pid_t saver = fork();
        if (saver == 0) {
            const Clock::time_point end = Clock::now() + 1500ms;
            try {
                for (int turn = 1; Clock::now() < end; ++turn) {
                    saving_stores::create_store(kind, path, documents[turn % 2]);
                }
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "the saver failed: %s\n", failure.what());
                _exit(1);
            }
            _exit(0);
        }
        PausedReads paused(status_of(path), seed);
        const settings_files::ScopedFileCalls busy_machine(paused);
        int whole[2] = {0, 0};
        int mixed = 0;
        std::string example;
        int status = 0;
        for (int load = 0; waitpid(saver, &status, WNOHANG) == 0; ++load) {
            Map read;
            try {
                read = saving_stores::read_store(kind, path);
            } catch (const std::exception& failure) {
                ADD_FAILURE() << "load " << load << " failed: " << failure.what();
                continue;
            }
            const std::string differences[2] = {first_difference(read, documents[0]),
                                                first_difference(read, documents[1])};
            if (differences[0].empty() || differences[1].empty()) {
                ++whole[differences[0].empty() ? 0 : 1];
            } else {
                ++mixed;
                example = "not one: " + differences[0] + "; not two: " + differences[1];
            }
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the saver failed";
        EXPECT_EQ(mixed, 0) << "of " << whole[0] + whole[1] + mixed << " loads; the last: " << example;
        EXPECT_GT(whole[0], 0) << "no load read the first document";
        EXPECT_GT(whole[1], 0) << "no load read the second document";
    }
}

// While another process holds the file's lock (here another open of it), a load that must wait
// for a save, or a save that must wait for anyone, gives up at the limit, naming the file; the
// file keeps its content and nothing is left beside it.
TEST_F(MountedFileTest, ALoadOrASaveThatCannotHaveTheLockFailsInTimeNamingTheFile) {
    const settings_files::ScopedLockLimit limit(300ms);
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<MountedFile> mounted = mounted_store(kind, token("old"));
        ASSERT_NE(mounted, nullptr);
        const std::string& path = mounted->path;
        const std::string old_bytes = read_bytes(path);
        const std::string locked = common::repr(path) + " stayed locked by another process for 300 ms";
        const auto timed_failure = [&](const std::function<void()>& action) {
            const Clock::time_point start = Clock::now();
            const std::string text = failure_text(failure_of(action));
            const auto waited = Clock::now() - start;
            EXPECT_TRUE(waited >= 300ms && waited < 3s)
                << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
            return text;
        };
        const auto save = [&] { saving_stores::open_store(kind, path)("token", Value("new")); };
        const auto save_alone = [&] { saving_stores::create_store(kind, path, token("new")); };
        for (const int lock : {LOCK_EX, LOCK_SH}) {
            SCOPED_TRACE(lock == LOCK_EX ? "a save holds the lock" : "a load holds the lock");
            const Descriptor holder(open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(flock(holder.get(), lock), 0) << std::strerror(errno);
            if (lock == LOCK_EX) {
                EXPECT_EQ(timed_failure([&] { token_in(kind, path); }), locked);
                EXPECT_EQ(timed_failure(save_alone), locked);
            } else {
                EXPECT_EQ(token_in(kind, path), "old");
                EXPECT_EQ(timed_failure(save), locked);
            }
            EXPECT_EQ(read_bytes(path), old_bytes);
            EXPECT_EQ(mounted->container.entries(), Names{mounted->name});
        }
    }
}

// Pending-file calls that hand every write into the file itself (`file`, a status of it) to `act`,
// with its number from 1, and let every other write through.
class OnWriteInPlace final : public settings_files::FileCalls {
public:
    using Act = std::function<ssize_t(int number, int descriptor, const void* bytes, std::size_t count)>;
    OnWriteInPlace(const struct stat& file, Act act) : file_(file), act_(std::move(act)) {}

    ssize_t write_file(int descriptor, const void* bytes, std::size_t count) override {
        struct stat status {};
        if (fstat(descriptor, &status) == 0 && status.st_dev == file_.st_dev && status.st_ino == file_.st_ino) {
            return act_(++writes_, descriptor, bytes, count);
        }
        return FileCalls::write_file(descriptor, bytes, count);
    }

private:
    struct stat file_;
    Act act_;
    int writes_ = 0;
};

ssize_t system_write(int descriptor, const void* bytes, std::size_t count) {
    return settings_files::FileCalls().write_file(descriptor, bytes, count);
}

// A save killed in the middle of writing a mount point in place: the file is cut short, yet
// loads find the whole old document, and the next save writes every key again.
TEST_F(MountedFileTest, AKillInTheMiddleOfWritingInPlaceLosesNothing) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<MountedFile> mounted = mounted_store(kind, document_with("old"));
        ASSERT_NE(mounted, nullptr);
        const std::string& path = mounted->path;
        const std::string old_bytes = read_bytes(path);

        const struct stat file = status_of(path);
        const pid_t saver = fork();
        if (saver == 0) {
            OnWriteInPlace calls(file, [](int, int descriptor, const void* bytes, std::size_t count) {
                system_write(descriptor, bytes, count / 2);
                std::raise(SIGKILL);
                return ssize_t{-1};
            });
            const settings_files::ScopedFileCalls killed(calls);
            // A longer first value moves every later byte: a file cut short mixes two layouts.
            failure_of([&] { saving_stores::open_store(kind, path)("first", Value(std::string(40, 'n'))); });
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not cut short in place";
        EXPECT_NE(read_bytes(path), old_bytes) << "the file itself was partly written";

        EXPECT_EQ(first_difference(kind, path, document_with("old")), "");
        saving_stores::open_store(kind, path)("first", Value("new"));
        EXPECT_EQ(first_difference(kind, path, document_with("new")), "");
        EXPECT_EQ(mounted->container.entries(), Names{mounted->name})
            << "no kept copy, backup or temporary file is left";
    }
}

// A disk that fills up in the middle of writing the file in place: the save fails with the
// system's reason, and the file has its old content again before it does.
TEST_F(MountedFileTest, ASaveWhoseWriteInPlaceFailsPutsTheOldContentBackFirst) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<MountedFile> mounted = mounted_store(kind, document_with("old"));
        ASSERT_NE(mounted, nullptr);
        const std::string& path = mounted->path;
        const std::string old_bytes = read_bytes(path);

        // The first write goes halfway, as a write does when the disk fills; the next fails. The
        // old content, no longer than what was written, fits again.
        OnWriteInPlace calls(status_of(path), [](int number, int descriptor, const void* bytes, std::size_t count) {
            if (number == 1) {
                return system_write(descriptor, bytes, count / 2);
            }
            if (number == 2) {
                errno = ENOSPC;
                return ssize_t{-1};
            }
            return system_write(descriptor, bytes, count);
        });
        std::string failure;
        {
            const settings_files::ScopedFileCalls full_disk(calls);
            failure = failure_text(
                failure_of([&] { saving_stores::open_store(kind, path)("first", Value(std::string(40, 'n'))); }));
        }
        EXPECT_EQ(failure.rfind("[Errno 28] No space left on device: ", 0), 0u) << failure;
        EXPECT_EQ(read_bytes(path), old_bytes);
        EXPECT_EQ(mounted->container.entries(), Names{mounted->name})
            << "no kept copy, backup or temporary file is left";
    }
}

// A copy that cannot be removed once the new content is on disk, here because the folder stopped
// being writable in the middle of the save, fails nothing: the save logs it and succeeds. The
// copy is left as no save's own, so no load puts it back over the new content, and the next save
// takes its name again.
TEST_F(MountedFileTest, ACopyThatCannotBeRemovedAfterASaveIsLoggedAndNeverPutBack) {
    const std::unique_ptr<MountedFile> mounted = mounted_store("line", document_with("old"));
    ASSERT_NE(mounted, nullptr);
    const std::string& path = mounted->path;
    const std::string folder = mounted->container.path().string();
    ASSERT_EQ(chown(folder.c_str(), unprivileged_id, unprivileged_id), 0);
    ASSERT_EQ(chown(path.c_str(), unprivileged_id, unprivileged_id), 0);

    const std::string answer = as_unprivileged_user([&] {
        OnWriteInPlace calls(status_of(path), [&](int number, int descriptor, const void* bytes, std::size_t count) {
            if (number == 1) {
                chmod(folder.c_str(), 0555);
            }
            return system_write(descriptor, bytes, count);
        });
        const common::LogCapture log;
        std::string saved;
        {
            const settings_files::ScopedFileCalls locked_folder(calls);
            saved = failure_summary([&] { saving_stores::open_store("line", path)("first", Value("new")); });
        }
        chmod(folder.c_str(), 0755);
        for (const std::string& warning : log.messages(common::LogLevel::warning)) {
            saved += "\n" + warning;
        }
        return saved;
    });
    EXPECT_EQ(answer, "no failure\nThe file holds its whole content, but its kept copy " +
                          common::repr(mounted->kept_copy) +
                          " could not be removed: Permission denied; it is left writable by its group, so that no "
                          "load puts it back");
    EXPECT_EQ(first_difference("line", path, document_with("new")), "");
    EXPECT_NE(status_of(mounted->kept_copy).st_mode & S_IWGRP, 0u);

    saving_stores::open_store("line", path)("first", Value("newer"));
    EXPECT_EQ(first_difference("line", path, document_with("newer")), "");
    EXPECT_EQ(mounted->container.entries(), Names{mounted->name});
}

// A copy planted beside a mounted file, as a save that died leaves it (of the file's owner, not
// writable by its group or others, one link), with a document of its own; the file holds another.
struct PlantedBeside {
    std::unique_ptr<MountedFile> mounted;
    std::string file_bytes;
    std::string copy_bytes;
};

// The mounted file of the kind holds "in the file", of `owner`:`group` with `mode`; the copy beside
// it holds "in the copy", of `owner` with `copy_mode`. Null, with the test failed, where no file
// can be mounted.
PlantedBeside plant_copy(const std::string& kind, uid_t owner, gid_t group, mode_t mode, mode_t copy_mode = 0644) {
    PlantedBeside planted;
    planted.mounted = std::make_unique<MountedFile>(saving_stores::file_name(kind));
    MountedFile& mounted = *planted.mounted;
    if (!mounted.failure().empty()) {
        ADD_FAILURE() << "cannot mount a file on " << mounted.path << ": " << mounted.failure();
        planted.mounted.reset();
        return planted;
    }
    saving_stores::create_store(kind, mounted.path, token("in the file"));
    EXPECT_EQ(chown(mounted.path.c_str(), owner, group), 0);
    EXPECT_EQ(chmod(mounted.path.c_str(), mode), 0);
    planted.file_bytes = read_bytes(mounted.path);
    planted.copy_bytes = bytes_of(kind, token("in the copy"));
    write_bytes(mounted.kept_copy, planted.copy_bytes);
    EXPECT_EQ(chown(mounted.kept_copy.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(mounted.kept_copy.c_str(), copy_mode), 0);
    return planted;
}

// Whoever may write in the folder could have moved a save's copy away while it ran and back
// once it ended: a copy counts only where nobody but the file's owner and root may make or
// remove files, or in a sticky folder of the file's owner or root, where only its own owner may
// move it. Elsewhere a copy as a save leaves it would put an old document back over a newer save.
TEST_F(MountedFileTest, ACopyCountsOnlyInAFolderWhereNobodyElseCouldHaveMovedIt) {
    struct Folder {
        uid_t file_owner;
        uid_t folder_owner;
        mode_t folder_mode;
        bool put_back;
    };
    const Folder folders[] = {
        {0, another_user, 0755, false},
        {0, 0, 0775, false},
        {0, 0, 0777, false},
        {0, another_user, 01777, false},
        {0, 0, 0700, true},
        {0, 0, 01777, true},
        {unprivileged_id, unprivileged_id, 0755, true},
        {unprivileged_id, 0, 01777, true},
    };
    for (const std::string& kind : saving_stores::available_kinds()) {
        for (const Folder& row : folders) {
            char what[96];
            std::snprintf(what, sizeof what, "%s, a file of %u in a folder of %u, %04o", kind.c_str(),
                          static_cast<unsigned>(row.file_owner), static_cast<unsigned>(row.folder_owner),
                          static_cast<unsigned>(row.folder_mode));
            SCOPED_TRACE(what);
            const PlantedBeside planted = plant_copy(kind, row.file_owner, row.file_owner, 0644);
            ASSERT_NE(planted.mounted, nullptr);
            const MountedFile& mounted = *planted.mounted;
            const std::string folder = mounted.container.path().string();
            ASSERT_EQ(chown(folder.c_str(), row.folder_owner, row.folder_owner), 0);
            ASSERT_EQ(chmod(folder.c_str(), row.folder_mode), 0);

            if (row.put_back) {
                EXPECT_EQ(token_in(kind, mounted.path), "in the copy");
                EXPECT_EQ(read_bytes(mounted.path), planted.copy_bytes);
                EXPECT_FALSE(exists(mounted.kept_copy)) << "the copy is gone";
            } else {
                EXPECT_EQ(token_in(kind, mounted.path), "in the file");
                EXPECT_EQ(read_bytes(mounted.path), planted.file_bytes) << "the file is unchanged";
                EXPECT_TRUE(exists(mounted.kept_copy)) << "a load leaves the planted file alone";
            }
        }
    }
}

// A copy that counts, which the loader may not read, as beside a file that the loader may read
// through its permission bits or an access control list while the copy of a save by root is
// root's alone: its content may be all there is of the file's document, so the load fails rather
// than read the file under it, which may be cut short.
TEST_F(MountedFileTest, ALoadFailsOnACopyThatCountsButCannotBeRead) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const PlantedBeside planted = plant_copy(kind, 0, 0, 0644, 0600);
        ASSERT_NE(planted.mounted, nullptr);
        const MountedFile& mounted = *planted.mounted;

        const std::string loaded = as_unprivileged_user([&] {
            std::string token;
            const std::exception_ptr failure = failure_of([&] { token = token_in(kind, mounted.path); });
            return failure ? failure_text(failure) : "read " + token;
        });
        EXPECT_NE(loaded.find("The kept copy " + common::repr(mounted.kept_copy) +
                              " of an unfinished save cannot be read: Permission denied"),
                  std::string::npos)
            << loaded;
        EXPECT_EQ(read_bytes(mounted.path), planted.file_bytes);
        EXPECT_EQ(read_bytes(mounted.kept_copy), planted.copy_bytes);
    }
}

// A copy that counts, beside a file that a member of its group may write, in a folder where that
// user may not remove the copy: put back, the copy would stay and be put back by every load after
// it, over every save since. Such a user's load reads the copy and leaves the file alone, and
// their save fails before its first byte.
TEST_F(MountedFileTest, ACopyThatTheUserMayNotRemoveIsNeverPutBackByThem) {
    constexpr gid_t file_group = 2000;  // the unprivileged user's extra group, which may write the file
    struct Folder {
        mode_t mode;                 // of a folder of root's
        bool save_reaches_the_copy;  // else the folder refuses the save's new file first
    };
    for (const std::string& kind : saving_stores::available_kinds()) {
        for (const Folder& row : {Folder{0755, false}, Folder{01777, true}}) {
            SCOPED_TRACE(kind + (row.mode == 0755 ? ", a folder of root's 0755" : ", a folder of root's 1777"));
            const PlantedBeside planted = plant_copy(kind, 0, file_group, 0664);
            ASSERT_NE(planted.mounted, nullptr);
            const MountedFile& mounted = *planted.mounted;
            ASSERT_EQ(chmod(mounted.container.path().c_str(), row.mode), 0);

            const std::string loads = as_unprivileged_user(
                [&] {
                    const std::string first = token_in(kind, mounted.path);
                    return first + " | " + token_in(kind, mounted.path);
                },
                file_group);
            EXPECT_EQ(loads, "in the copy | in the copy");
            EXPECT_EQ(read_bytes(mounted.path), planted.file_bytes) << "the file is unchanged";

            const std::string saved = as_unprivileged_user(
                [&] {
                    return failure_text(
                        failure_of([&] { saving_stores::open_store(kind, mounted.path)("token", Value("new")); }));
                },
                file_group);
            if (row.save_reaches_the_copy) {
                EXPECT_NE(saved.find("The kept copy " + common::repr(mounted.kept_copy) +
                                     " of an unfinished save cannot be removed by this user: " +
                                     common::repr(mounted.path) + " is not saved"),
                          std::string::npos)
                    << saved;
            } else {
                EXPECT_NE(saved, "no error") << "the save succeeded";
            }
            EXPECT_EQ(read_bytes(mounted.path), planted.file_bytes) << "the file is unchanged";
            EXPECT_EQ(read_bytes(mounted.kept_copy), planted.copy_bytes);
        }
    }
}

// In a sticky folder of root's, as a container's /tmp, the file under the mount is root's, so
// its owner may not rename over the mounted file (EPERM, where a rename elsewhere fails with
// EBUSY): their save writes it in place all the same.
TEST_F(MountedFileTest, AnOwnerSavesTheirMountedFileInAStickyFolder) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<MountedFile> mounted = mounted_store(kind, token("old"));
        ASSERT_NE(mounted, nullptr);
        ASSERT_EQ(chmod(mounted->container.path().c_str(), 01777), 0);
        ASSERT_EQ(chown(mounted->path.c_str(), unprivileged_id, unprivileged_id), 0);

        const std::string saved = as_unprivileged_user([&] {
            return failure_summary([&] { saving_stores::open_store(kind, mounted->path)("token", Value("new")); });
        });
        EXPECT_EQ(saved, "no failure");
        EXPECT_EQ(token_in(kind, mounted->path), "new");
        EXPECT_EQ(mounted->container.entries(), Names{mounted->name});
    }
}

}  // namespace
}  // namespace settings_files_test
