#include "speech_output/outputs/base.h"

#include <gtest/gtest.h>

#include "common/platform_info.h"
#include "common/runtime_errors.h"
#include "speech_output/fake_client_library.h"

namespace {

using speech_output::ArgType;
using speech_output::outputs::ArgTypesEntry;
using speech_output::outputs::Options;
using speech_output::outputs::Output;
using speech_output::outputs::OutputSettings;

constexpr ArgType one_wide_string[] = {ArgType::wide_string};
constexpr ArgType one_int[] = {ArgType::int32};
constexpr ArgTypesEntry fake_argtypes[] = {{"fake_absent", one_int}, {"fake_speak_text", one_wide_string}};

constexpr OutputSettings both_libraries{
    .name = "Fake", .lib32 = "fake_client32.dll", .lib64 = "fake_client64.dll", .argtypes = fake_argtypes};
constexpr OutputSettings only_lib64{.name = "Fake64", .lib64 = "fake_client64.dll"};
constexpr OutputSettings only_lib32{.name = "Fake32", .lib32 = "fake_client32.dll"};
constexpr ArgType one_byte_string[] = {ArgType::byte_string};
constexpr ArgTypesEntry read_bytes_argtypes[] = {{"fake_read_bytes", one_byte_string}};
constexpr OutputSettings c_convention{
    .name = "FakeC", .lib64 = "fake_client64.dll", .argtypes = read_bytes_argtypes, .cdll = true};
constexpr OutputSettings standard_call{.name = "FakeStd", .lib64 = "fake_client64.dll", .argtypes = read_bytes_argtypes};
constexpr OutputSettings no_library{.name = "Plain", .system_output = true};
constexpr OutputSettings missing_library{.name = "Missing", .lib64 = "absent.dll"};

class Loading : public Output {
public:
    explicit Loading(const OutputSettings& settings) : Output(settings) {}
    bool is_active() override { return true; }
};

class Speaking : public Output {
public:
    Speaking() : Output(default_settings, no_client_library) {}
    bool is_active() override { return true; }
    void speak(std::string_view text, const Options& options) override {
        spoken = std::string(text) + (options.interrupt ? " (interrupt)" : "");
    }
    std::string spoken;
};

TEST(OutputBaseTest, LibraryIsChosenByBitnessAndWhatTheClassNames) {
    const struct {
        const OutputSettings* settings;
        int bits;
        int loaded;  // fake_identity(), or 0 for no library
    } cases[] = {
        {&both_libraries, 32, 32}, {&both_libraries, 64, 64}, {&only_lib64, 32, 64},
        {&only_lib32, 64, 0},      {&no_library, 32, 0},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(std::string(test_case.settings->name) + " " + std::to_string(test_case.bits));
        const common::ScopedPlatformOverride platform({"Windows", test_case.bits});
        Loading output(*test_case.settings);
        EXPECT_EQ(output.is_32bit(), test_case.bits == 32);
        if (test_case.loaded == 0) {
            EXPECT_EQ(output.lib(), nullptr);
        } else {
            ASSERT_NE(output.lib(), nullptr);
            EXPECT_EQ(output.lib()->call("fake_identity"), test_case.loaded);
        }
    }
}

TEST(OutputBaseTest, ArgtypesAreDeclaredAndUnexportedNamesSkipped) {
    Loading output(both_libraries);
    speech_output_test::FakeClientLog log;
    log.attach(*output.lib());
    EXPECT_THROW(output.lib()->call("fake_speak_text", {std::string("bytes")}), common::TypeError);
    output.lib()->call("fake_speak_text", {std::u16string(u"wide")});
    EXPECT_EQ(log.lines(), "fake_speak_text wide\n");
}

// The convention shows where the caller passes more arguments than were declared: only a C
// convention export can take them, as the caller removes what it pushed.
TEST(OutputBaseTest, TheClassesConventionIsTheLoadedLibrarys) {
    const std::vector<speech_output::ClientArg> three_arguments = {std::string("x"), std::int32_t{2}, std::int32_t{3}};
    Loading c_output(c_convention);
    speech_output_test::FakeClientLog log;
    log.attach(*c_output.lib());
    EXPECT_EQ(c_output.lib()->call("fake_read_bytes", three_arguments), 5);
    EXPECT_EQ(log.lines(), "fake_read_bytes x 2 3\n");

    Loading standard_output(standard_call);
    try {
        standard_output.lib()->call("fake_read_bytes", three_arguments);
        FAIL() << "no failure";
    } catch (const common::TypeError& error) {
        EXPECT_STREQ(error.what(), "this function takes 1 arguments (3 given)");
    }
    EXPECT_EQ(log.lines(), "fake_read_bytes x 2 3\n");
}

TEST(OutputBaseTest, MissingLibraryIsTheLoadersErrorNotAnOutputError) {
    EXPECT_THROW(Loading output(missing_library), speech_output::ClientLibraryNotFoundError);
}

TEST(OutputBaseTest, OutputNeedsASpeakOrBrailleOfItsOwn) {
    Loading plain(no_library);
    try {
        plain.output("text");
        FAIL() << "no failure";
    } catch (const common::RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Output 'Plain' does not have any method defined to output");
    }
    EXPECT_EQ(plain.is_system_output(), true);

    Speaking speaking;
    speaking.output("Battery half charged.", Options{.interrupt = true});
    EXPECT_EQ(speaking.spoken, "Battery half charged. (interrupt)");
    EXPECT_EQ(speaking.is_system_output(), false);
    EXPECT_EQ(speaking.settings().name, "Unnamed Output");
    EXPECT_EQ(speaking.settings().priority, 100);
    EXPECT_EQ(speaking.is_32bit(), std::nullopt);
}

}  // namespace
