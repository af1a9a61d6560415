/*
 * Checks the VoiceOver back end, alone and inside the automatic output, against a scripted bridge
 * that records every command as a line of text. The fixture installs the bridge before a test
 * builds anything; the test then changes running or commands_fail and compares the recorded lines.
 * The last test uses no fixture and so meets whatever bridge the machine itself offers.
 */
#include "speech_output/outputs/voiceover.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/platform_info.h"
#include "speech_output/outputs/auto.h"

namespace speech_output_test {
namespace {

using speech_output::outputs::ApplicationHandle;
using speech_output::outputs::Auto;
using speech_output::outputs::Options;
using speech_output::outputs::ScopedScriptingBridge;
using speech_output::outputs::ScriptingBridge;
using speech_output::outputs::ScriptingBridgeImportError;
using speech_output::outputs::ScriptingCommandError;
using speech_output::outputs::VoiceOver;
using testing::ElementsAre;

// A bridge whose applications answer isrunning as told and record every command as one line,
// such as "app voiceover", "isrunning" or "output: Battery fully charged!".
class RecordingBridge : public ScriptingBridge {
public:
    std::vector<std::string> calls;
    bool running = true;
    bool commands_fail = false;

    std::unique_ptr<ApplicationHandle> app(const std::string& name) override {
        // Does not go through record(), so commands_fail has no effect on opening an application.
        calls.push_back("app " + name);
        return std::make_unique<Application>(*this);
    }

private:
    class Application : public ApplicationHandle {
    public:
        // The handle keeps a plain reference, so the bridge must outlive every handle it gave out.
        // It also means a change to running or commands_fail takes effect on handles already open.
        explicit Application(RecordingBridge& bridge) : bridge_(bridge) {}
        bool isrunning() override {
            // Comes before the answer is read: with commands_fail set this throws and running does
            // not matter.
            record("isrunning");
            return bridge_.running;
        }
        void output(std::string_view text) override { record("output: " + std::string(text)); }

    private:
        void record(const std::string& call) {
            // Recorded before the throw, so a failed command still shows up in calls.
            bridge_.calls.push_back(call);
            if (bridge_.commands_fail) {
                throw ScriptingCommandError("Connection is invalid. (-609)");
            }
        }
        RecordingBridge& bridge_;
    };
};

class VoiceOverTest : public testing::Test {
protected:
    std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
    // The lambda reads the fixture's bridge at each request, so the back end and the test share
    // one object. It is declared after bridge, which therefore exists first and is destroyed last.
    ScopedScriptingBridge installed{[this] { return bridge; }};
};

TEST_F(VoiceOverTest, SendsEachTextAsOneOutputCommandAndAsksWhetherItRunsEveryTime) {
    VoiceOver voiceover;
    voiceover.speak("Charge monitor enabled.", Options{.interrupt = true});
    // Silence is an output command with empty text, recorded as "output: ". The interrupt above
    // sends nothing of its own, or a second such line would come before the text.
    voiceover.silence();
    EXPECT_TRUE(voiceover.is_active());
    bridge->running = false;
    EXPECT_FALSE(voiceover.is_active());
    EXPECT_THAT(bridge->calls, ElementsAre("app voiceover", "output: Charge monitor enabled.", "output: ", "isrunning",
                                           "isrunning"));
    EXPECT_EQ(VoiceOver::settings.name, "VoiceOver");
    EXPECT_EQ(VoiceOver::settings.priority, 100);
    EXPECT_FALSE(VoiceOver::settings.system_output);
    EXPECT_EQ(voiceover.lib(), nullptr);
}

TEST_F(VoiceOverTest, OnMacOSTheAutomaticOutputSpeaksOnlyWhileVoiceOverRuns) {
    const common::ScopedPlatformOverride platform({"Darwin", 64});
    Auto automatic;
    ASSERT_EQ(automatic.outputs().size(), 1u);
    // Building opened the application once; each text then asks isrunning. The first is sent on,
    // while the second ends at the question, so the list has four entries.
    automatic.output("Battery half charged.");
    bridge->running = false;
    automatic.output("Battery fully charged!");
    EXPECT_THAT(bridge->calls, ElementsAre("app voiceover", "isrunning", "output: Battery half charged.", "isrunning"));
}

TEST_F(VoiceOverTest, FailuresOfTheBridgeReachTheCaller) {
    const common::ScopedPlatformOverride platform({"Darwin", 64});
    Auto automatic;
    // Set once the output is built, so the failures below come from commands and not from
    // construction.
    bridge->commands_fail = true;
    // The cast is unchecked and relies on VoiceOver being the first output on Darwin, the one
    // output that the test above counts.
    VoiceOver& voiceover = static_cast<VoiceOver&>(*automatic.outputs().front());
    EXPECT_THROW(voiceover.is_active(), ScriptingCommandError);
    EXPECT_THROW(voiceover.silence(), ScriptingCommandError);
    // The automatic output counts a failing isrunning as not running: no text is sent.
    bridge->calls.clear();
    // The same failure that is_active passes on directly is swallowed here, and the text is
    // dropped.
    EXPECT_NO_THROW(automatic.output("Battery half charged."));
    EXPECT_THAT(bridge->calls, ElementsAre("isrunning"));

    // Takes the place of the fixture's bridge until the test ends; the exception comes from the
    // factory, when a back end asks for its bridge.
    const ScopedScriptingBridge missing([]() -> std::shared_ptr<ScriptingBridge> {
        throw ScriptingBridgeImportError("the scripting bridge is missing");
    });
    EXPECT_THROW(VoiceOver(), ScriptingBridgeImportError);
    try {
        // A try block instead of EXPECT_THROW, because the message is checked as well: the
        // automatic output must pass it on unchanged.
        Auto without_bridge;
        FAIL() << "the automatic output was built without the bridge";
    } catch (const ScriptingBridgeImportError& error) {
        EXPECT_STREQ(error.what(), "the scripting bridge is missing");
    }
}

TEST(VoiceOverNativeTest, WhereThereIsNoScriptingBridgeTheAutomaticOutputOfMacOSCannotBeBuilt) {
    // Where osascript exists construction need not fail, so the test has nothing to check and is
    // skipped.
    if (std::filesystem::exists("/usr/bin/osascript")) {
        GTEST_SKIP() << "this machine has /usr/bin/osascript";
    }
    const common::ScopedPlatformOverride platform({"Darwin", 64});
    EXPECT_THROW(Auto(), ScriptingBridgeImportError);
}

}  // namespace
}  // namespace speech_output_test
