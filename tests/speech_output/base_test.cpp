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
constexpr OutputSettings c_convention{.name = "FakeC", .lib64 = "fake_client64.dll", .cdll = true};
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

TEST(OutputBaseTest, CConventionLibraryIsCalled) {
    Loading output(c_convention);
    EXPECT_EQ(output.lib()->call("fake_read_bytes", {std::string("x"), std::int32_t{2}, std::int32_t{3}}), 5);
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
    EXPECT_TRUE(plain.is_system_output());

    Speaking speaking;
    speaking.output("Battery half charged.", Options{.interrupt = true});
    EXPECT_EQ(speaking.spoken, "Battery half charged. (interrupt)");
    EXPECT_FALSE(speaking.is_system_output());
    EXPECT_EQ(speaking.settings().name, "Unnamed Output");
    EXPECT_EQ(speaking.settings().priority, 100);
    EXPECT_EQ(speaking.is_32bit(), std::nullopt);
}

}  // namespace
