// Backed-up writing: the old content stays at the backup name while the new one is written and
// comes back whenever the writing fails. Failures are real (a folder in the way, the file named
// as its own backup) or injected into the real file system, since CI runs as root.
#include "settings_files/backed_up_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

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
    enum class Fault { none, close, rename, remove_missing };

    explicit FaultyFiles(Fault fault) : fault_(fault) {}

    bool is_regular_file(const std::string& path) const override { return real().is_regular_file(path); }
    std::string read_bytes(const std::string& path) const override { return real().read_bytes(path); }
    std::unique_ptr<settings_files::PendingFile> create_beside(const std::string& target) override {
        return real().create_beside(target);
    }

    std::unique_ptr<OutputFile> open_for_writing(const std::string& path) override {
        auto file = real().open_for_writing(path);
        if (fault_ != Fault::close) {
            return file;
        }
        return std::make_unique<FailingClose>(std::move(file));
    }
    void rename_over(const std::string& from, const std::string& to) override {
        if (fault_ == Fault::rename) {
            throw common::OSError("[Errno 5] Input/output error: " + from);
        }
        real().rename_over(from, to);
    }
    void remove_file(const std::string& path) override {
        real().remove_file(path);
        if (fault_ == Fault::remove_missing) {
            // As if someone else had removed the file first.
            throw common::FileNotFoundError("[Errno 2] No such file or directory: " + path);
        }
    }

private:
    // Writes reach the file, but the final flush and close fail as on a full disk.
    class FailingClose final : public OutputFile {
    public:
        explicit FailingClose(std::unique_ptr<OutputFile> real) : real_(std::move(real)) {}
        void write(std::string_view bytes) override { real_->write(bytes); }
        void close() override {
            real_->close();
            throw common::OSError("[Errno 28] No space left on device");
        }

    private:
        std::unique_ptr<OutputFile> real_;
    };

    static FileSystem& real() { return settings_files::real_file_system(); }

    Fault fault_;
};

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
        EXPECT_EQ(read_bytes(path_), "") << "the file is open and empty";
        file.write("new\nlines\n");
    });
    EXPECT_EQ(read_bytes(path_), native_lines("new\nlines\n"));
    EXPECT_EQ(folder_.entries(), Names{"opts.json"});
}

TEST_F(BackedUpWriterTest, AFailedWritingPutsTheOldFileBackAndPassesItsFailureOn) {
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

TEST_F(BackedUpWriterTest, AFailedCloseAfterAWritingThatSucceededRestoresTheOldFile) {
    FaultyFiles files(FaultyFiles::Fault::close);
    const auto failure = failure_of([&] {
        write_backed_up(
            path_, [](TextOutput& file) { file.write("new\n"); }, {}, files);
    });
    EXPECT_EQ(failure_text(failure), "[Errno 28] No space left on device");
    expect_old_file();
}

TEST_F(BackedUpWriterTest, AFailedRestoreIsReportedInPlaceOfTheWritingsFailure) {
    FaultyFiles files(FaultyFiles::Fault::rename);
    const auto failure = failure_of([&] {
        write_backed_up(
            path_, [](TextOutput&) { throw common::TypeError("cannot write this"); }, {}, files);
    });
    EXPECT_EQ(failure_chain(failure), Names{"OSError"});
    EXPECT_EQ(read_bytes(backup_), "old\n") << "the old content is still there to find";
}

TEST_F(BackedUpWriterTest, WithoutAnOldFile) {
    std::filesystem::remove(common::path_from_utf8(path_));
    write_backed_up(path_, [&](TextOutput& file) { file.write("new\n"); });
    EXPECT_EQ(read_bytes(path_), native_lines("new\n"));
    EXPECT_EQ(folder_.entries(), Names{"opts.json"});

    // A failed writing removes the new file; a file gone already adds no failure of its own.
    for (const auto fault : {FaultyFiles::Fault::none, FaultyFiles::Fault::remove_missing}) {
        std::filesystem::remove(common::path_from_utf8(path_));
        FaultyFiles files(fault);
        const auto failure = failure_of([&] {
            write_backed_up(
                path_, [](TextOutput&) { throw common::TypeError("cannot write this"); }, {}, files);
        });
        EXPECT_EQ(failure_chain(failure), Names{"TypeError"});
        EXPECT_TRUE(folder_.entries().empty());
    }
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
