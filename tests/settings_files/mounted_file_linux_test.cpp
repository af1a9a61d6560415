// A settings file that is a mount point of its own, as a container is handed its settings from
// its host, cannot be replaced by a rename. It is saved in place, and a kill at any moment of
// such a save loses nothing.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "mount_namespace_linux.h"
#include "save_trials.h"
#include "saving_stores.h"
#include "settings_files/pending_calls_linux.h"
#include "settings_files/pending_names.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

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
    explicit MountedFile(const std::string& name) : path(container.file(name)) {
        write_bytes(host.file(name), "");
        write_bytes(path, "");
        bind_.emplace(host.file(name), path);
    }

    const std::string& failure() const { return bind_->failure(); }

    const TemporaryFolder host;
    const TemporaryFolder container;
    const std::string path;

private:
    std::optional<BindMount> bind_;
};

// A document of 500 keys, of which the first has `first_value`.
Map document_with(const std::string& first_value) {
    Map data{{Value("first"), Value(first_value)}};
    for (int index = 0; index < 500; ++index) {
        char key[16];
        std::snprintf(key, sizeof key, "key%03d", index);
        data.set(Value(key), Value(std::string("value of ") + key));
    }
    return data;
}

// The first key of `expected` that what a store of the kind reads from the file lacks, or holds
// with another value; "" when it holds them all (a loader's defaults may add keys of their own).
std::string first_difference(const std::string& kind, const std::string& path, const Map& expected) {
    Map read;
    try {
        read = saving_stores::read_store(kind, path);
    } catch (const std::exception& failure) {
        return std::string("the file cannot be read: ") + failure.what();
    }
    for (const MapEntry& entry : expected) {
        const Value* value = read.find(entry.key);
        if (value == nullptr || !(*value == entry.value)) {
            return entry.key.as_text() + (value == nullptr ? " is lost" : " is " + shown(*value));
        }
    }
    return "";
}

// What an unfinished in-place save leaves, as a kill leaves it: the file cut short beside the
// kept copy of its old content. Loads trust the copy while it stands, and the next save writes
// the whole document and removes the copy. A backup left by a killed ordinary save is no such
// sign: it never rolls a whole file back.
TEST(KeptCopyTest, LoadsTrustTheKeptCopyOfAnUnfinishedInPlaceSaveButNoBackup) {
    TemporaryFolder folder;
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string name = saving_stores::file_name(kind);
        const std::string path = folder.file(name);
        saving_stores::create_store(kind, path, document_with("old"));
        const std::string old_bytes = read_bytes(path);
        write_bytes(folder.file(settings_files::kept_copy_name(name)), old_bytes);
        write_bytes(path, old_bytes.substr(0, old_bytes.size() / 2));
        EXPECT_EQ(first_difference(kind, path, document_with("old")), "");

        saving_stores::open_store(kind, path)("first", Value("new"));
        EXPECT_EQ(first_difference(kind, path, document_with("new")), "");
        EXPECT_EQ(folder.entries(), Names{name}) << "the kept copy is gone";

        write_bytes(path + "~", old_bytes);
        EXPECT_EQ(first_difference(kind, path, document_with("new")), "");
        std::remove((path + "~").c_str());
        std::remove(path.c_str());
    }
}

// Pending-file calls that end the process as a kill would, halfway through the first write into
// the file itself: a save writing that file in place is cut short there.
class KilledWritingInPlace final : public settings_files::PendingCalls {
public:
    explicit KilledWritingInPlace(const struct stat& file) : file_(file) {}

    ssize_t write_file(int descriptor, const void* bytes, std::size_t count) override {
        struct stat status {};
        if (fstat(descriptor, &status) == 0 && status.st_dev == file_.st_dev && status.st_ino == file_.st_ino) {
            PendingCalls::write_file(descriptor, bytes, count / 2);
            std::raise(SIGKILL);
        }
        return PendingCalls::write_file(descriptor, bytes, count);
    }

private:
    struct stat file_;
};

// The tests that mount files run in a mount namespace of their own.
class MountedFileTest : public testing::Test {
protected:
    void SetUp() override {
        if (!mounts_.refusal().empty()) {
            GTEST_SKIP() << "needs a private mount namespace to mount a file: " << mounts_.refusal();
        }
    }

private:
    const PrivateMountNamespace mounts_;
};

TEST_F(MountedFileTest, SavesOfAFileThatIsAMountPointLoseNothingWhenKilledAndSucceedTwoAtOnce) {
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    SCOPED_TRACE("random seed " + std::to_string(seed));
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const MountedFile mounted(saving_stores::file_name(kind));
        ASSERT_EQ(mounted.failure(), "") << "cannot mount a file on " << mounted.path;
        const std::string& path = mounted.path;
        save_trials::run_kill_trials(kind, mounted.container, path, random);
        if (HasFatalFailure()) {
            return;
        }
        save_trials::run_two_loops_at_once(kind, mounted.container, path);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_EQ(read_bytes(mounted.host.file(saving_stores::file_name(kind))), read_bytes(path))
            << "the host's file is the one written";
    }
}

// A save killed in the middle of writing a mount point in place: the file is cut short, yet
// loads find the whole old document, and the next save writes every key again.
TEST_F(MountedFileTest, AKillInTheMiddleOfWritingInPlaceLosesNothing) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const MountedFile mounted(saving_stores::file_name(kind));
        ASSERT_EQ(mounted.failure(), "") << "cannot mount a file on " << mounted.path;
        const std::string& path = mounted.path;
        saving_stores::create_store(kind, path, document_with("old"));
        const std::string old_bytes = read_bytes(path);

        struct stat file {};
        ASSERT_EQ(stat(path.c_str(), &file), 0);
        const pid_t saver = fork();
        if (saver == 0) {
            KilledWritingInPlace calls(file);
            const settings_files::ScopedPendingCalls killed(calls);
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
        EXPECT_EQ(mounted.container.entries(), Names{saving_stores::file_name(kind)})
            << "no kept copy, backup or temporary file is left";
    }
}

}  // namespace
}  // namespace settings_files_test
