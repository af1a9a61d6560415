// A settings file that is a mount point of its own, as a container is handed its settings from
// its host, cannot be replaced by a rename. It is saved in place, under its lock, behind a copy of
// its old content beside it: a kill or a failed write at any moment of such a save loses nothing,
// no load reads a part of one document and a part of another, and a copy that a dead save left is
// put back once, by the first load or save after it. Only a copy that is plausibly a save's own
// counts: anybody who may write in the folder can make a file of that name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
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
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/descriptor_posix.h"
#include "common/logging.h"
#include "common/repr.h"
#include "mount_namespace_linux.h"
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

// One file mounted over another while alive.
class BindMount {
public:
    BindMount(const std::string& source, const std::string& target) : target_(target) {
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            failure_ = std::strerror(errno);
        }
    }
    ~BindMount() {
        if (failure_.empty()) {
            umount2(target_.c_str(), MNT_DETACH);
        }
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    const std::string& failure() const { return failure_; }

private:
    std::string target_;
    std::string failure_;
};

// A settings file in a container's folder that is the mount of a file in the host's folder, as
// a container is handed its settings; both start empty.
class MountedFile {
public:
    explicit MountedFile(const std::string& name)
        : name(name), path(container.file(name)), kept_copy(container.file(settings_files::kept_copy_name(name))) {
        write_bytes(host.file(name), "");
        write_bytes(path, "");
        bind_.emplace(host.file(name), path);
    }

    const std::string& failure() const { return bind_->failure(); }

    const TemporaryFolder host;
    const TemporaryFolder container;
    const std::string name;
    const std::string path;
    const std::string kept_copy;

private:
    std::optional<BindMount> bind_;
};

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

}  // namespace
}  // namespace settings_files_test
