/*
 * Checks what the Output base class does for every back end: choosing and loading a client library
 * from the settings, declaring argument types on it, and routing output() to speak or braille.
 * Loading goes through the constructor that loads a library, and the fake client libraries report
 * which file was loaded and log the calls they get. Recording skips the library and keeps the
 * calls that reach it. The last test compares the flags in the real back ends' settings with the
 * methods those classes override.
 */
#include "speech_output/outputs/base.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "common/platform_info.h"
#include "common/runtime_errors.h"
#include "speech_output/fake_client_library.h"
#include "speech_output/outputs/auto.h"
#include "speech_output/outputs/dolphin.h"
#include "speech_output/outputs/e_speak.h"
#include "speech_output/outputs/jaws.h"
#include "speech_output/outputs/nvda.h"
#include "speech_output/outputs/pc_talker.h"
#include "speech_output/outputs/sapi5.h"
#include "speech_output/outputs/speech_dispatcher.h"
#include "speech_output/outputs/system_access.h"
#include "speech_output/outputs/voiceover.h"
#include "speech_output/outputs/window_eyes.h"
#include "speech_output/outputs/zdsr.h"

namespace speech_output_test {
namespace {

using speech_output::ArgType;
using speech_output::outputs::ArgTypesEntry;
using speech_output::outputs::Auto;
using speech_output::outputs::Dolphin;
using speech_output::outputs::ESpeak;
using speech_output::outputs::Jaws;
using speech_output::outputs::NVDA;
using speech_output::outputs::Options;
using speech_output::outputs::Output;
using speech_output::outputs::OutputSettings;
using speech_output::outputs::PCTalker;
using speech_output::outputs::SAPI5;
using speech_output::outputs::SpeechDispatcher;
using speech_output::outputs::SystemAccess;
using speech_output::outputs::VoiceOver;
using speech_output::outputs::WindowEyes;
using speech_output::outputs::ZDSR;

constexpr ArgType one_wide_string[] = {ArgType::wide_string};
constexpr ArgType one_int[] = {ArgType::int32};
// The name that the library does not export comes first, so the test also shows that skipping it
// does not stop the entries after it from being declared.
constexpr ArgTypesEntry fake_argtypes[] = {{"fake_absent", one_int}, {"fake_speak_text", one_wide_string}};

constexpr OutputSettings both_libraries{
    .name = "Fake", .lib32 = "fake_client32.dll", .lib64 = "fake_client64.dll", .argtypes = fake_argtypes};
constexpr OutputSettings only_lib64{.name = "Fake64", .lib64 = "fake_client64.dll"};
constexpr OutputSettings only_lib32{.name = "Fake32", .lib32 = "fake_client32.dll"};
constexpr ArgType one_byte_string[] = {ArgType::byte_string};
constexpr ArgTypesEntry read_bytes_argtypes[] = {{"fake_read_bytes", one_byte_string}};
// This and standard_call below differ, apart from the name, only in cdll, so a difference in
// behaviour between them comes from the calling convention.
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

// Overrides both speak and braille, so what it records is what its settings let output() reach.
class Recording : public Output {
public:
    explicit Recording(const OutputSettings& settings) : Output(settings, no_client_library) {}
    bool is_active() override { return true; }
    void speak(std::string_view text, const Options& options) override { record("speak", text, options); }
    void braille(std::string_view text, const Options& options) override { record("braille", text, options); }
    std::vector<std::string> calls;

private:
    // Marks an interrupting call in the text, so one string comparison covers the method, the text
    // and the option.
    void record(const char* method, std::string_view text, const Options& options) {
        calls.push_back(std::string(method) + " " + std::string(text) + (options.interrupt ? " (interrupt)" : ""));
    }
};

// Whether `Backend` declares its own speak or braille: otherwise &Backend::speak names the base's.
template <typename Backend>
constexpr bool overrides_speak = !std::is_same_v<decltype(&Backend::speak), decltype(&Output::speak)>;
template <typename Backend>
constexpr bool overrides_braille = !std::is_same_v<decltype(&Backend::braille), decltype(&Output::braille)>;

// The fold over the comma operator runs one lambda for each back end, in the order listed. The
// lambda gives SCOPED_TRACE a scope of its own, so a failure names only the back end being
// checked.
template <typename... Backends>
void expect_settings_declare_the_overrides() {
    (
        [] {
            SCOPED_TRACE(std::string(Backends::settings.name));
            EXPECT_EQ(Backends::settings.has_speak, overrides_speak<Backends>);
            EXPECT_EQ(Backends::settings.has_braille, overrides_braille<Backends>);
        }(),
        ...);
}

TEST(OutputBaseTest, LibraryIsChosenByBitnessAndWhatTheClassNames) {
    // The fallback goes one way: with 32 bits and no lib32 the lib64 file is loaded, but with 64
    // bits and no lib64 nothing is. Settings that name no library give a null lib() and no error.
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
        // The override must be in place before the output is built, because the constructor is
        // what picks the file.
        const common::ScopedPlatformOverride platform({"Windows", test_case.bits});
        Loading output(*test_case.settings);
        EXPECT_EQ(output.is_32bit(), test_case.bits == 32);
        if (test_case.loaded == 0) {
            EXPECT_EQ(output.lib(), nullptr);
        } else {
            ASSERT_NE(output.lib(), nullptr);
            // The number tells which fake file was loaded, 32 or 64, and not the bitness of the
            // test process.
            EXPECT_EQ(output.lib()->call("fake_identity"), test_case.loaded);
        }
    }
}

TEST(OutputBaseTest, ArgtypesAreDeclaredAndUnexportedNamesSkipped) {
    Loading output(both_libraries);
    FakeClientLog log;
    log.attach(*output.lib());
    // Byte text is refused where wide text was declared, and the export does not run, so the log
    // below holds only the second call.
    EXPECT_THROW(output.lib()->call("fake_speak_text", {std::string("bytes")}), common::TypeError);
    output.lib()->call("fake_speak_text", {std::u16string(u"wide")});
    EXPECT_EQ(log.lines(), "fake_speak_text wide\n");
}

// The convention shows where the caller passes more arguments than were declared: only a C
// convention export can take them, as the caller removes what it pushed.
TEST(OutputBaseTest, TheClassesConventionIsTheLoadedLibrarys) {
    // One argument is declared for fake_read_bytes, so two of these are surplus.
    const std::vector<speech_output::ClientArg> three_arguments = {std::string("x"), std::int32_t{2}, std::int32_t{3}};
    Loading c_output(c_convention);
    FakeClientLog log;
    log.attach(*c_output.lib());
    EXPECT_EQ(c_output.lib()->call("fake_read_bytes", three_arguments), 5);
    EXPECT_EQ(log.lines(), "fake_read_bytes x 2 3\n");

    Loading standard_output(standard_call);
    try {
        standard_output.lib()->call("fake_read_bytes", three_arguments);
        FAIL() << "no failure";
    } catch (const common::TypeError& error) {
        // The count in the message is the declared one, which shows that the declaration took
        // effect here too.
        EXPECT_STREQ(error.what(), "this function takes 1 arguments (3 given)");
    }
    // Still only the line of the first call: the refused call wrote nothing.
    EXPECT_EQ(log.lines(), "fake_read_bytes x 2 3\n");
}

TEST(OutputBaseTest, MissingLibraryIsTheLoadersErrorNotAnOutputError) {
    // The type of the error matters to Auto, whose tests expect a warning for a library that
    // cannot be loaded but none for an OutputError.
    EXPECT_THROW(Loading output(missing_library), speech_output::ClientLibraryNotFoundError);
}

TEST(OutputBaseTest, OutputNeedsASpeakOrBrailleOfItsOwn) {
    // Neither has_speak nor has_braille is set in these settings, so output() has nothing to call
    // and throws instead of dropping the text.
    Loading plain(no_library);
    try {
        plain.output("text");
        FAIL() << "no failure";
    } catch (const common::RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Output 'Plain' does not have any method defined to output");
    }
    EXPECT_EQ(plain.is_system_output(), true);

    // Recording overrides both methods, so a missing call is due to the flag alone. With both
    // flags set, speak comes before braille. The rows give no name or priority, which lets the
    // loop check the defaults as well.
    const struct {
        OutputSettings settings;
        std::vector<std::string> calls;
    } cases[] = {
        {{.has_speak = true}, {"speak Battery half charged. (interrupt)"}},
        {{.has_braille = true}, {"braille Battery half charged. (interrupt)"}},
        {{.has_speak = true, .has_braille = true},
         {"speak Battery half charged. (interrupt)", "braille Battery half charged. (interrupt)"}},
    };
    for (const auto& test_case : cases) {
        Recording recording(test_case.settings);
        recording.output("Battery half charged.", Options{.interrupt = true});
        EXPECT_EQ(recording.calls, test_case.calls);
        EXPECT_EQ(recording.is_system_output(), false);
        EXPECT_EQ(recording.settings().name, "Unnamed Output");
        EXPECT_EQ(recording.settings().priority, 100);
        // Without a client library no bitness is determined, so the answer is nullopt and not
        // false.
        EXPECT_EQ(recording.is_32bit(), std::nullopt);
    }
}

// A back end whose settings leave out a method it has would never output through it.
TEST(OutputBaseTest, EveryBackEndsSettingsDeclareTheSpeakAndBrailleItOverrides) {
    // The list is kept by hand: a new back end is checked only once it is added here.
    expect_settings_declare_the_overrides<Auto, Dolphin, ESpeak, Jaws, NVDA, PCTalker, SAPI5, SpeechDispatcher,
                                          SystemAccess, VoiceOver, WindowEyes, ZDSR>();
}

}  // namespace
}  // namespace speech_output_test
