// Saves that fail must leave the old file whole. The failures are real (a folder where the
// file should be, a path below a regular file, a character the encoding lacks) or injected
// into the real file system midway, since CI runs as root and permissions stop nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/error.h"
#include "common/utf.h"
#include "settings_files/file_text.h"
#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

enum class Fault { half_written, before_rename };

// The real file system, with a fault after half the bytes are written or just before the
// temporary file would take the target's place.
class FaultyFileSystem final : public FileSystem {
public:
    explicit FaultyFileSystem(Fault fault) : fault_(fault) {}

    bool is_regular_file(const std::string& path) const override {
        return settings_files::real_file_system().is_regular_file(path);
    }
    std::string read_bytes(const std::string& path) const override {
        return settings_files::real_file_system().read_bytes(path);
    }
    std::unique_ptr<PendingFile> create_beside(const std::string& target) override {
        return std::make_unique<FaultyPendingFile>(settings_files::real_file_system().create_beside(target), fault_);
    }

private:
    class FaultyPendingFile final : public PendingFile {
    public:
        FaultyPendingFile(std::unique_ptr<PendingFile> real, Fault fault) : real_(std::move(real)), fault_(fault) {}
        void write(std::string_view bytes) override {
            if (fault_ == Fault::half_written) {
                real_->write(bytes.substr(0, bytes.size() / 2));
                throw common::OSError("[Errno 28] No space left on device: 'opts.ini'");
            }
            real_->write(bytes);
        }
        void commit() override { throw common::OSError("[Errno 5] Input/output error: 'opts.ini'"); }

    private:
        std::unique_ptr<PendingFile> real_;
        Fault fault_;
    };

    Fault fault_;
};

class SaveFailureTest : public testing::Test {
protected:
    void SetUp() override {
        store_ = std::make_unique<LineSettings>(path_);
        ASSERT_TRUE(store_->setsave("charge_monitor", Value("off")));
        old_bytes_ = read_bytes(path_);
    }

    void expect_old_file_whole() {
        EXPECT_EQ(read_bytes(path_), old_bytes_);
        EXPECT_EQ(folder_.entries(), Chain{"opts.ini"}) << "no temporary file is left behind";
    }

    TemporaryFolder folder_;
    std::string path_ = folder_.file("opts.ini");
    std::unique_ptr<LineSettings> store_;
    std::string old_bytes_;
};

TEST_F(SaveFailureTest, FaultsMidwayLeaveTheOldFileWhole) {
    const std::pair<Fault, const char*> faults[] = {
        {Fault::half_written, "[Errno 28] No space left on device: 'opts.ini'"},
        {Fault::before_rename, "[Errno 5] Input/output error: 'opts.ini'"},
    };
    for (const auto& [fault, text] : faults) {
        FaultyFileSystem faulty(fault);
        store_->set_file_system(faulty);
        const auto failure = failure_of([&] { store_->setsave("charge_monitor", Value("on")); });
        EXPECT_EQ(failure_chain(failure), (Chain{"Error", "lsSaveError", "OSError"}));
        EXPECT_EQ(failure_text(failure), text);
        expect_old_file_whole();
        EXPECT_EQ(store_->get("charge_monitor"), Value("on")) << "memory keeps the new value";
    }
    store_->set_file_system(settings_files::real_file_system());
    EXPECT_TRUE(store_->save());
    EXPECT_EQ(read_bytes(path_), native_lines("# Configuration\ncharge_monitor=on\n"));
}

TEST_F(SaveFailureTest, AFolderWhereTheFileShouldBe) {
    const std::string folder_path = folder_.file("taken");
    std::filesystem::create_directory(common::path_from_utf8(folder_path));
    const auto failure = failure_of([&] { store_->save(folder_path); });
    EXPECT_EQ(failure_chain(failure), (Chain{"lsSaveError", "OSError"}));
    EXPECT_TRUE(std::filesystem::is_directory(common::path_from_utf8(folder_path)));
    std::filesystem::remove(common::path_from_utf8(folder_path));
    expect_old_file_whole();
}

TEST_F(SaveFailureTest, APathBelowARegularFileOrAMissingFolder) {
    for (const std::string& target : {path_ + "/opts.ini", folder_.file("missing/opts.ini"), std::string()}) {
        const auto failure = failure_of([&] { store_->save(target); });
        const Chain chain = failure_chain(failure);
        ASSERT_EQ(chain.size(), 2u) << target;
        EXPECT_EQ(chain[0], "lsSaveError") << target;
        EXPECT_TRUE(chain[1] == "OSError" || chain[1] == "FileNotFoundError") << target << " " << chain[1];
        expect_old_file_whole();
    }
}

TEST_F(SaveFailureTest, ACharacterTheSystemEncodingLacks) {
    // "ā" is outside code page 1252; bytes that are not UTF-8 fail any encoding.
    std::string unencodable;
    for (const std::string candidate : {"\u0101", "\xff"}) {
        if (failure_of([&] { settings_files::system_text_format().codec->encode(candidate); })) {
            unencodable = candidate;
            break;
        }
    }
    ASSERT_FALSE(unencodable.empty());
    const auto failure = failure_of([&] { store_->setsave("later", Value("x" + unencodable)); });
    EXPECT_EQ(failure_chain(failure), (Chain{"Error", "lsSaveError", "ValueError"}));
    expect_old_file_whole();
}

TEST_F(SaveFailureTest, ANameWithALineEndPutStraightIntoTheMapping) {
    store_->settings->set("injected\ncharge_monitor", Value("on"));
    const auto failure = failure_of([&] { store_->save(); });
    EXPECT_EQ(failure_chain(failure), (Chain{"lsSaveError", "ValueError"}));
    EXPECT_EQ(failure_text(failure),
              "Line ends are not allowed in options: 'injected\\ncharge_monitor'");
    expect_old_file_whole();
}

// The file's date form stands only for a whole option, and a time of day has no form at all.
TEST_F(SaveFailureTest, ADateInsideAListOrATimeOfDayCannotBeSaved) {
    const std::pair<Value, const char*> values[] = {
        {list_of({Value(settings_files::Date{2024, 1, 5})}), "a date value has no tagged form that reads back"},
        {Value(settings_files::TimeOfDay{7, 32, 0, 0}), "a time value has no tagged form that reads back"},
        {map_of({{Value("at"), Value(settings_files::TimeOfDay{})}}),
         "a time value has no tagged form that reads back"},
    };
    for (const auto& [value, message] : values) {
        store_->set("when", value);
        const auto failure = failure_of([&] { store_->save(); });
        EXPECT_EQ(failure_chain(failure), (Chain{"lsSaveError", "TypeError"}));
        EXPECT_EQ(failure_text(failure), message);
        expect_old_file_whole();
    }
}

TEST(StoreCreationFailureTest, FailuresOfCreatingTheFileReachTheCallerUnwrapped) {
    TemporaryFolder folder;
    const std::string regular = folder.file("regular.txt");
    test_support::write_bytes(regular, "x");
    const Chain below_file = failure_chain(failure_of([&] { LineSettings store(regular + "/opts.ini"); }));
    ASSERT_EQ(below_file.size(), 1u);
    EXPECT_TRUE(below_file[0] == "OSError" || below_file[0] == "FileNotFoundError") << below_file[0];

    const std::string missing = folder.file("missing/opts.ini");
    EXPECT_EQ(failure_chain(failure_of([&] { LineSettings store(missing); })), Chain{"FileNotFoundError"});

    std::filesystem::create_directory(folder.path() / "taken");
    EXPECT_EQ(failure_chain(failure_of([&] { LineSettings store(folder.file("taken")); })), Chain{"OSError"});
    EXPECT_EQ(folder.entries(), (Chain{"regular.txt", "taken"}));
    EXPECT_EQ(read_bytes(regular), "x");
}

}  // namespace
}  // namespace settings_files_test
