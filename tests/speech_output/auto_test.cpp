/*
 * Checks how Auto builds its back ends, picks one at each call and passes text to it, using fakes
 * in place of real screen readers. A test fills the shared Script, sorts the classes with
 * by_priority and hands them to Auto; the fakes then follow the script and write what happened to
 * its event list, which the expectations read. Since that script is one static object, the fixture
 * resets it before each test. The last test needs no fakes: it checks which back ends each system
 * name gets and how the override of the platform changes that choice.
 */
#include "speech_output/outputs/auto.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "common/logging.h"
#include "common/platform_info.h"
#include "speech_output/output_classes.h"
#include "speech_output/outputs/backend_set.h"

namespace speech_output_test {
namespace {

using speech_output::outputs::Auto;
using speech_output::outputs::BackendClass;
using speech_output::outputs::Options;
using speech_output::outputs::Output;
using speech_output::outputs::OutputError;
using speech_output::outputs::OutputSettings;
using testing::ElementsAre;

// What the fake back ends do, by name, and what happened to them.
struct Script {
    // A name missing here counts as not running, because is_active reads the map with operator[],
    // which inserts false for it.
    std::map<std::string, bool> active;
    // Held as exception_ptr so that a test can make a fake throw a value of any type, even one
    // that is no std::exception.
    std::map<std::string, std::exception_ptr> construction_failure;
    std::map<std::string, std::exception_ptr> check_failure;
    bool speak_fails = false;
    // In order of occurrence across all fakes, so a test can check both who was asked and who was
    // not.
    std::vector<std::string> events;
};

// The functions that make the fakes capture nothing, so a fake has no other way to its
// instructions than this shared object.
Script& script() {
    static Script instance;
    return instance;
}

class FakeBackend : public Output {
public:
    explicit FakeBackend(const OutputSettings& settings) : Output(speaking_and_brailling(settings), no_client_library) {
        const std::string name(settings.name);
        // Recorded before a scripted failure is thrown, so a build that fails still shows in the
        // events.
        script().events.push_back("built " + name);
        if (const auto failure = script().construction_failure.find(name); failure != script().construction_failure.end()) {
            std::rethrow_exception(failure->second);
        }
    }
    bool is_active() override {
        const std::string name(settings().name);
        // Also recorded ahead of the failure, which lets a test count the checks that threw.
        script().events.push_back("asked " + name);
        if (const auto failure = script().check_failure.find(name); failure != script().check_failure.end()) {
            std::rethrow_exception(failure->second);
        }
        return script().active[name];
    }
    void speak(std::string_view text, const Options& options) override {
        // A failing speak leaves no "speak" event, because it throws before recording one.
        if (script().speak_fails) {
            throw std::runtime_error("speech failed");
        }
        script().events.push_back("speak " + std::string(settings().name) + ": " + std::string(text) +
                                  (options.interrupt ? " (interrupt)" : ""));
    }
    void braille(std::string_view text, const Options&) override {
        script().events.push_back("braille " + std::string(settings().name) + ": " + std::string(text));
    }

private:
    // A fake has both methods, whichever back end's settings it stands in for.
    static OutputSettings speaking_and_brailling(OutputSettings settings) {
        // The settings constants below leave both flags unset, and output() reaches only the
        // methods whose flag is set.
        settings.has_speak = true;
        settings.has_braille = true;
        return settings;
    }
};

// Settings that name no priority get the default of 100. Lower numbers come first, so System
// Access with 99 leads and sapi5 with 101 goes last, whatever their places in the load order.
constexpr OutputSettings nvda{.name = "NVDA"};
constexpr OutputSettings jaws{.name = "jaws"};
constexpr OutputSettings sapi5{.name = "sapi5", .priority = 101, .system_output = true};
constexpr OutputSettings window_eyes{.name = "Window-Eyes"};
constexpr OutputSettings system_access{.name = "System Access", .priority = 99};
constexpr OutputSettings dolphin{.name = "Dolphin"};
constexpr OutputSettings pc_talker{.name = "PC Talker"};
constexpr OutputSettings zdsr{.name = "ZDSR"};
// Both bitnesses name the same absent file, so loading fails whichever one the platform selects.
constexpr OutputSettings absent_client{.name = "Absent", .lib32 = "absent_client.dll", .lib64 = "absent_client.dll"};

// The settings are a reference template parameter, so the lambda can use them without a capture.
// That needs objects with static storage, as the constants above are, and it also keeps the stored
// &settings valid for the whole run.
template <const OutputSettings& settings>
BackendClass fake() {
    return BackendClass{&settings, [] { return std::unique_ptr<Output>(std::make_unique<FakeBackend>(settings)); }};
}

// A back end that loads its client library as the screen readers' back ends do.
class LibraryBackend : public Output {
public:
    // Unlike FakeBackend, this calls the base constructor that loads the client library, so the
    // failure comes from the real loader and not from the script.
    LibraryBackend() : Output(absent_client) {}
    bool is_active() override { return true; }
};

// The Windows back ends in their load order.
std::vector<BackendClass> windows_load_order() {
    return {fake<nvda>(),          fake<jaws>(),    fake<sapi5>(),     fake<window_eyes>(),
            fake<system_access>(), fake<dolphin>(), fake<pc_talker>(), fake<zdsr>()};
}

class AutoTest : public testing::Test {
protected:
    // The script outlives each test, so without this reset the events and failures of one test
    // would leak into the next.
    void SetUp() override { script() = Script{}; }
    std::vector<std::string> names(const Auto& automatic) {
        std::vector<std::string> result;
        for (const auto& backend : automatic.outputs()) {
            result.emplace_back(backend->settings().name);
        }
        return result;
    }
};

TEST_F(AutoTest, PriorityOrderKeepsTheLoadOrderOfEqualPriorities) {
    // Sorting must be stable: the six back ends with priority 100 keep their load order between
    // System Access (99) and sapi5 (101).
    const Auto automatic(speech_output::by_priority(windows_load_order()));
    EXPECT_THAT(names(automatic), ElementsAre("System Access", "NVDA", "jaws", "Window-Eyes", "Dolphin", "PC Talker",
                                              "ZDSR", "sapi5"));
    // The back ends are built by Auto's constructor, in priority order, and not when first used.
    EXPECT_THAT(script().events, ElementsAre("built System Access", "built NVDA", "built jaws", "built Window-Eyes",
                                             "built Dolphin", "built PC Talker", "built ZDSR", "built sapi5"));
}

TEST_F(AutoTest, FirstRunningBackEndSpeaksAndLaterOnesAreNotAsked) {
    Auto automatic(speech_output::by_priority(windows_load_order()));
    // The way a caller that holds any output asks.
    Output& any_output = automatic;
    // Drops the eight "built" events, so that only what the calls below cause is compared.
    script().events.clear();
    // jaws and sapi5 run as well, but the search ends at NVDA. System Access is asked first
    // because of its priority and answers false.
    script().active = {{"NVDA", true}, {"jaws", true}, {"sapi5", true}};
    automatic.output("Battery half charged.");
    EXPECT_THAT(script().events,
                ElementsAre("asked System Access", "asked NVDA", "speak NVDA: Battery half charged."));
    EXPECT_EQ(any_output.is_system_output(), false);

    // With NVDA gone, the same Auto moves on to sapi5, which shows that the earlier choice is not
    // kept.
    script().active = {{"sapi5", true}};
    script().events.clear();
    automatic.speak("x", Options{.interrupt = true});
    automatic.braille("y");
    // The checks come before the text is passed on, so the last event is the braille one. The
    // speak event lies further back among the checks, hence Contains below.
    EXPECT_EQ(script().events.back(), "braille sapi5: y");
    EXPECT_THAT(script().events, testing::Contains("speak sapi5: x (interrupt)"));
    EXPECT_EQ(any_output.is_system_output(), true);
}

TEST_F(AutoTest, NoRunningBackEndDropsTheSentence) {
    Auto automatic(speech_output::by_priority(windows_load_order()));
    script().events.clear();
    automatic.output("Battery fully charged!");
    // One "asked" event for each of the eight back ends, and no speak or braille event.
    EXPECT_EQ(script().events.size(), 8u);
    EXPECT_EQ(automatic.get_first_available_output(), nullptr);
    // With no back end running the answer is nullopt, distinct from the false that NVDA gives and
    // the true that sapi5 gives.
    EXPECT_EQ(static_cast<Output&>(automatic).is_system_output(), std::nullopt);

    const Auto empty(std::vector<BackendClass>{});
    EXPECT_TRUE(empty.outputs().empty());
}

TEST_F(AutoTest, BackEndsThatCannotServeAreLeftOut) {
    // An OutputError from a constructor means only that this back end is left out. It brings no
    // warning: the single one expected below is about Absent.
    script().construction_failure["jaws"] = std::make_exception_ptr(OutputError(""));
    common::LogCapture capture;
    std::vector<BackendClass> classes = windows_load_order();
    // Placed second in the load order, with the default priority, so back ends on both sides of it
    // have to survive its failure.
    classes.insert(classes.begin() + 1, BackendClass{&absent_client, [] {
                                                          return std::unique_ptr<Output>(
                                                              std::make_unique<LibraryBackend>());
                                                      }});
    const Auto automatic(speech_output::by_priority(classes));
    EXPECT_THAT(names(automatic),
                ElementsAre("System Access", "NVDA", "Window-Eyes", "Dolphin", "PC Talker", "ZDSR", "sapi5"));
    const auto warnings = capture.messages(common::LogLevel::warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], testing::StartsWith("Leaving out Absent: its client library cannot be loaded: "));
    EXPECT_THAT(warnings[0], testing::HasSubstr("absent_client.dll"));
    EXPECT_EQ(capture.records()[0].logger, "speech_output");
}

TEST_F(AutoTest, OtherConstructionFailuresStopTheAutomaticOutput) {
    // An OSError is not taken as "this back end cannot serve": it leaves Auto's constructor.
    // Building stops at once, so the events end at NVDA and jaws is never built.
    script().construction_failure["NVDA"] = std::make_exception_ptr(common::OSError("Access is denied"));
    EXPECT_THROW(Auto(speech_output::by_priority(windows_load_order())), common::OSError);
    EXPECT_THAT(script().events, ElementsAre("built System Access", "built NVDA"));
}

TEST_F(AutoTest, FailuresOfTheChosenBackEndReachTheCaller) {
    Auto automatic(speech_output::by_priority(windows_load_order()));
    script().active = {{"NVDA", true}};
    // NVDA is chosen because its check succeeds. When its speak then throws, the exception goes to
    // the caller.
    script().speak_fails = true;
    EXPECT_THROW(automatic.output("x"), std::runtime_error);
}

TEST_F(AutoTest, BackEndsWhoseCheckFailsArePassedOverAndLoggedOnceEach) {
    // The priorities are 100, 100 and 101, so both back ends with failing checks come before
    // sapi5, which ends up at outputs()[2].
    Auto automatic(speech_output::by_priority({fake<pc_talker>(), fake<zdsr>(), fake<sapi5>()}));
    script().check_failure["PC Talker"] =
        std::make_exception_ptr(common::AttributeError("function 'PCTKStatus' not found"));
    script().check_failure["ZDSR"] = std::make_exception_ptr(std::runtime_error("ZDSR broke"));
    script().active = {{"sapi5", true}};
    common::LogCapture capture;

    // The six calls from here to get_first_available_output each search again from the front, so
    // ZDSR's check runs, and fails, six times.
    automatic.output("Battery half charged.");
    automatic.speak("Battery fully charged!");
    automatic.braille("x");
    EXPECT_TRUE(automatic.is_active());
    EXPECT_EQ(static_cast<Output&>(automatic).is_system_output(), true);
    EXPECT_EQ(automatic.get_first_available_output(), automatic.outputs()[2].get());
    EXPECT_THAT(script().events, testing::IsSupersetOf({"speak sapi5: Battery half charged.",
                                                        "speak sapi5: Battery fully charged!", "braille sapi5: x"}));
    // Asked anew at every call: a failed check is no verdict for the next one.
    EXPECT_EQ(std::count(script().events.begin(), script().events.end(), "asked ZDSR"), 6);
    // Each check failed six times, yet each back end has a single warning: repeats are not logged
    // again at this level.
    EXPECT_THAT(capture.messages(common::LogLevel::warning),
                ElementsAre("Passing over PC Talker: its running check failed: function 'PCTKStatus' not found",
                            "Passing over ZDSR: its running check failed: ZDSR broke"));
    EXPECT_EQ(capture.records()[0].logger, "speech_output");

    // Only failures derived from std::exception are caught; anything else thrown passes through.
    script().check_failure["PC Talker"] = std::make_exception_ptr(42);
    EXPECT_THROW(automatic.output("x"), int);
}

TEST(BackendSetTest, EachSystemHasItsOwnSetAndOtherNamesNone) {
    const auto names_of = [](const std::vector<BackendClass>& classes) {
        std::vector<std::string> names;
        for (const BackendClass& backend : classes) {
            names.emplace_back(backend.settings->name);
        }
        return names;
    };
    // backend_set gives the load order, while get_output_classes below gives the order by
    // priority: System Access moves from fifth to first and sapi5 from third to last.
    EXPECT_THAT(names_of(speech_output::outputs::backend_set("Windows")),
                ElementsAre("NVDA", "jaws", "sapi5", "Window-Eyes", "System Access", "Dolphin", "PC Talker", "ZDSR"));
    EXPECT_THAT(names_of(speech_output::outputs::backend_set("Linux")),
                ElementsAre("Linux Speech Dispatcher", "Linux ESpeak"));
    EXPECT_THAT(names_of(speech_output::outputs::backend_set("Darwin")), ElementsAre("VoiceOver"));
    // System names must match exactly, letter case included. An unknown or empty name gives an
    // empty set and no error.
    for (const char* system : {"darwin", "linux", "LINUX", "windows", "WINDOWS", "FreeBSD", ""}) {
        SCOPED_TRACE(system);
        EXPECT_TRUE(speech_output::outputs::backend_set(system).empty());
    }
    const common::ScopedPlatformOverride platform({"Windows", 32});
    EXPECT_THAT(names_of(speech_output::get_output_classes()),
                ElementsAre("System Access", "NVDA", "jaws", "Window-Eyes", "Dolphin", "PC Talker", "ZDSR", "sapi5"));
    // Made while the Windows override is still in scope; the newer one decides.
    const common::ScopedPlatformOverride linux_platform({"Linux", 64});
    EXPECT_THAT(names_of(speech_output::get_output_classes()),
                ElementsAre("Linux Speech Dispatcher", "Linux ESpeak"));
}

}  // namespace
}  // namespace speech_output_test
