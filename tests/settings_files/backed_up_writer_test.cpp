// Backed-up writing: the old content stays at the backup name while the new one is written and
// comes back whenever the writing fails. Failures are real (a folder in the way, the file named
// as its own backup) or injected into the real file system, since CI runs as root.
#include "settings_files/backed_up_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "common/error.h"
#include "common/utf.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

std::filesystem::file_time_type modified(const std::string& path) {
    return std::filesystem::last_write_time(common::path_from_utf8(path));
}

// The real file system with one step broken.
class FaultyFiles final : public FileSystem {
public:
    enum class Fault { commit, remove };

    explicit FaultyFiles(Fault fault) : fault_(fault) {}

    bool is_regular_file(const std::string& path) const override { return real().is_regular_file(path); }
    std::string read_bytes(const std::string& path) const override { return real().read_bytes(path); }
    std::unique_ptr<PendingFile> create_beside(const std::string& target) override {
        auto file = real().create_beside(target);
        if (fault_ != Fault::commit) {
            return file;
        }
        return std::make_unique<FailingCommit>(std::move(file));
    }
    void remove_file(const std::string& path) override {
        if (fault_ == Fault::remove) {
            throw common::OSError("[Errno 5] Input/output error: " + path);
        }
        real().remove_file(path);
    }

private:
    // Writes are taken, but the final flush fails as on a full disk.
    class FailingCommit final : public PendingFile {
    public:
        explicit FailingCommit(std::unique_ptr<PendingFile> real) : real_(std::move(real)) {}
        void write(std::string_view bytes) override { real_->write(bytes); }
        void commit() override { throw common::OSError("[Errno 28] No space left on device"); }

    private:
        std::unique_ptr<PendingFile> real_;
    };

    static FileSystem& real() { return settings_files::real_file_system(); }

    Fault fault_;
};

// A folder on another file system than the temporary folders, or nothing: a hard link from
// one to the other must fail for it to count.
std::optional<std::filesystem::path> folder_on_another_file_system(const TemporaryFolder& folder) {
    write_bytes(folder.file("probe"), "probe");
    for (const char* candidate : {"/dev/shm", "Z:/dev/shm"}) {
        std::error_code error;
        const std::filesystem::path other(candidate);
        if (!std::filesystem::is_directory(other, error)) {
            continue;
        }
        const std::filesystem::path probe = other / ("brenvik-probe-" + folder.path().filename().string());
        std::filesystem::create_hard_link(folder.path() / "probe", probe, error);
        std::filesystem::remove(probe);
        if (error) {
            std::filesystem::remove(folder.path() / "probe");
            return other;
        }
    }
    std::filesystem::remove(folder.path() / "probe");
    return std::nullopt;
}

class BackedUpWriterTest : public testing::Test {
protected:
    void SetUp() override {
        write_bytes(path_, "old\n");
        std::filesystem::last_write_time(common::path_from_utf8(path_), old_time_);
    }

    void expect_old_file() {
        EXPECT_EQ(read_bytes(path_), "old\n");
        EXPECT_EQ(modified(path_), old_time_);
        EXPECT_EQ(folder_.entries(), Names{"opts.json"}) << "no backup is left";
    }

    TemporaryFolder folder_;
    std::string path_ = folder_.file("opts.json");
    std::string backup_ = path_ + "~";
    // Whole seconds: Wine keeps file times less finely than the clock gives them.
    std::filesystem::file_time_type old_time_ = std::chrono::floor<std::chrono::seconds>(
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(50));
};

TEST(BackupNameTest, TheFileNameFillsTheOnePositionalField) {
    const std::pair<const char*, const char*> cases[] = {
        {"{}~", "a.json~"},     {"{0}.bak", "a.json.bak"},  {"{!s}.old", "a.json.old"},
        {"{{{}}}", "{a.json}"}, {"fixed.bak", "fixed.bak"}, {"{0}-{0!s}", "a.json-a.json"},
    };
    for (const auto& [pattern, name] : cases) {
        EXPECT_EQ(settings_files::backup_name(pattern, "a.json"), name) << pattern;
    }
    EXPECT_EQ(BackedUpWriter("a.json").fmt, "{}~");
    EXPECT_EQ(BackedUpWriter("a.json", "").fmt, "{}~");
}

TEST_F(BackedUpWriterTest, APatternAskingForMoreFailsBeforeAnyFileIsTouched) {
    for (const char* pattern : {"{name}~", "{1}~", "{}{}", "{}{0}", "{:>20}", "{!r}", "{", "}~", "{0.real}"}) {
        BackedUpWriter writer(path_, pattern);
        EXPECT_EQ(failure_chain(failure_of([&] { writer.enter(); })), Names{"ValueError"}) << pattern;
        expect_old_file();
    }
}

TEST_F(BackedUpWriterTest, WhileWritingTheBackupHoldsTheOldContentAndTimes) {
    std::filesystem::permissions(common::path_from_utf8(path_), std::filesystem::perms(0640));
    const auto old_permissions = std::filesystem::status(common::path_from_utf8(path_)).permissions();
    write_backed_up(path_, [&](TextOutput& file) {
        EXPECT_EQ(read_bytes(backup_), "old\n");
        EXPECT_EQ(modified(backup_), old_time_);
        EXPECT_EQ(std::filesystem::status(common::path_from_utf8(backup_)).permissions(), old_permissions);
        EXPECT_EQ(read_bytes(path_), "old\n") << "the file itself waits for the whole new content";
        file.write("new\nlines\n");
    });
    EXPECT_EQ(read_bytes(path_), native_lines("new\nlines\n"));
    EXPECT_EQ(folder_.entries(), Names{"opts.json"});
}

TEST_F(BackedUpWriterTest, AFailedWritingLeavesTheOldFileAndPassesItsFailureOn) {
    const auto failure = failure_of([&] {
        write_backed_up(path_, [](TextOutput& file) {
            file.write("half");
            throw common::TypeError("cannot write this");
        });
    });
    EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
    EXPECT_EQ(failure_text(failure), "cannot write this");
    expect_old_file();
}

TEST_F(BackedUpWriterTest, AFailedCommitAfterAWritingThatSucceededLeavesTheOldFile) {
    FaultyFiles files(FaultyFiles::Fault::commit);
    const auto failure = failure_of([&] {
        write_backed_up(
            path_, [](TextOutput& file) { file.write("new\n"); }, {}, files);
    });
    EXPECT_EQ(failure_text(failure), "[Errno 28] No space left on device");
    expect_old_file();
}

TEST_F(BackedUpWriterTest, AFailedRemovalOfTheBackupIsReportedInPlaceOfTheWritingsFailure) {
    FaultyFiles files(FaultyFiles::Fault::remove);
    const auto failure = failure_of([&] {
        write_backed_up(
            path_, [](TextOutput&) { throw common::TypeError("cannot write this"); }, {}, files);
    });
    EXPECT_EQ(failure_chain(failure), Names{"OSError"});
    EXPECT_EQ(read_bytes(path_), "old\n");
    EXPECT_EQ(read_bytes(backup_), "old\n") << "the old content is still there to find";
}

TEST_F(BackedUpWriterTest, WithoutAnOldFile) {
    std::filesystem::remove(common::path_from_utf8(path_));
    write_backed_up(path_, [&](TextOutput& file) { file.write("new\n"); });
    EXPECT_EQ(read_bytes(path_), native_lines("new\n"));
    EXPECT_EQ(folder_.entries(), Names{"opts.json"});

    // A failed writing leaves no file.
    std::filesystem::remove(common::path_from_utf8(path_));
    const auto failure =
        failure_of([&] { write_backed_up(path_, [](TextOutput&) { throw common::TypeError("cannot write this"); }); });
    EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
    EXPECT_TRUE(folder_.entries().empty());
}

TEST_F(BackedUpWriterTest, ALeftoverBackupIsReplacedOnlyWhenThereIsAFileToBackUp) {
    write_bytes(backup_, "leftover\n");
    write_backed_up(path_, [](TextOutput& file) { file.write("new\n"); });
    EXPECT_EQ(folder_.entries(), Names{"opts.json"});

    // Without a file the leftover is no backup of it: neither taken nor put back.
    std::filesystem::remove(common::path_from_utf8(path_));
    write_bytes(backup_, "leftover\n");
    failure_of([&] { write_backed_up(path_, [](TextOutput&) { throw common::TypeError("x"); }); });
    EXPECT_EQ(folder_.entries(), Names{"opts.json~"});
    write_backed_up(path_, [](TextOutput& file) { file.write("new\n"); });
    EXPECT_EQ(read_bytes(path_), native_lines("new\n"));
    EXPECT_EQ(read_bytes(backup_), "leftover\n");
}

TEST_F(BackedUpWriterTest, EnteringFailsWithTheFileIntactWhenTheBackupCannotBeMade) {
    // A pattern naming the file itself: a copy onto itself would empty it.
    BackedUpWriter itself(path_, "{}");
    EXPECT_EQ(failure_chain(failure_of([&] { itself.enter(); })), Names{"OSError"});
    expect_old_file();

    std::filesystem::create_directory(common::path_from_utf8(backup_));
    BackedUpWriter blocked(path_);
    EXPECT_FALSE(failure_of([&] { blocked.enter(); }) == nullptr);
    EXPECT_EQ(read_bytes(path_), "old\n");
    EXPECT_EQ(blocked.file, nullptr);
}

// Only a missing file means that there is nothing to back up: a backup that cannot be made
// stops the save before anything is written.
TEST_F(BackedUpWriterTest, ABackupFolderThatIsMissingStopsTheSave) {
    const auto failure = failure_of([&] {
        write_backed_up(
            path_, [](TextOutput&) { throw common::TypeError("cannot write this"); }, "{}.d/backup");
    });
    EXPECT_EQ(failure_chain(failure), Names{"FileNotFoundError"});
    expect_old_file();
}

// The old file stays in place while the new one is written, so a backup that could never be
// renamed back is never needed back.
TEST_F(BackedUpWriterTest, ABackupOnAnotherFileSystemLeavesTheFileWholeAfterAFailedWriting) {
    const std::optional<std::filesystem::path> other = folder_on_another_file_system(folder_);
    if (!other) {
        GTEST_SKIP() << "no folder on another file system than " << folder_.path() << " (tried /dev/shm)";
    }
    const std::string backup =
        common::path_to_utf8(*other / ("brenvik-" + folder_.path().filename().string() + ".bak"));
    const auto failure = failure_of([&] {
        write_backed_up(
            path_,
            [&](TextOutput& file) {
                EXPECT_EQ(read_bytes(backup), "old\n");
                file.write("half");
                throw common::TypeError("cannot write this");
            },
            backup);
    });
    EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
    expect_old_file();
    EXPECT_FALSE(std::filesystem::exists(common::path_from_utf8(backup)));
}

// The file is never written in place, so a second name of it keeps the old content whole.
TEST_F(BackedUpWriterTest, AFailedWritingLeavesEveryNameOfTheFileAsItWas) {
    const std::string other_name = folder_.file("linked.json");
    std::filesystem::create_hard_link(common::path_from_utf8(path_), common::path_from_utf8(other_name));
    const auto failure = failure_of([&] {
        write_backed_up(path_, [](TextOutput& file) {
            file.write("half");
            throw common::TypeError("cannot write this");
        });
    });
    EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
    EXPECT_EQ(read_bytes(path_), "old\n");
    EXPECT_EQ(read_bytes(other_name), "old\n");
    EXPECT_EQ(folder_.entries(), (Names{"linked.json", "opts.json"}));
}

TEST_F(BackedUpWriterTest, AWriterDroppedWithoutLeavingRollsBack) {
    {
        BackedUpWriter writer(path_);
        writer.enter().write("half");
        EXPECT_EQ(writer.filename_backup, backup_);
    }
    expect_old_file();
}

}  // namespace
}  // namespace settings_files_test
