/*
 * Runs the osascript bridge on Linux against a shell script that plays osascript, and checks the
 * arguments it gets, how its answers and failures are read, the time limit and the refusals. The
 * fixture installs a factory for a bridge to that script, which is called when a test builds its
 * VoiceOver. Each command then starts the script as a process of its own, and calls() reads back
 * what the runs left in the folder. The path stays the same, so a test can swap the script's body
 * between two commands of one VoiceOver.
 */
#include "speech_output/outputs/osascript_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/error.h"
#include "speech_output/outputs/voiceover.h"
#include "support/process_state_linux.h"
#include "support/temporary_folder.h"

namespace speech_output_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using speech_output::outputs::load_osascript_bridge;
using speech_output::outputs::ScopedScriptingBridge;
using speech_output::outputs::ScriptingBridgeImportError;
using speech_output::outputs::ScriptingCommandError;
using speech_output::outputs::VoiceOver;
using testing::ElementsAre;
using testing::HasSubstr;

// A stand-in for osascript: a shell script that keeps the arguments of its n-th run in the file
// call.n (each ended by a NUL byte, so any text survives whole) and then runs a body the test
// gives.
class OsascriptBridgeTest : public testing::Test {
protected:
    void SetUp() override { stand_in("printf 'true\\n'"); }

    // n is the number of call files already present, so the first run writes call.0 and the next
    // call.1, also after the body was replaced. The arguments are saved before the body runs, so a
    // run that fails or is killed still leaves its record. Two runs at once could take the same
    // number.
    void stand_in(const std::string& body) {
        std::ofstream(command_) << "#!/bin/sh\n"
                                << "n=$(ls '" << folder_.string() << "' | grep -c '^call\\.')\n"
                                << "printf '%s\\0' \"$@\" > '" << folder_.string() << "/call.'$n\n"
                                << body << "\n";
        // The temporary stream is closed by now, which matters because Linux refuses to execute a
        // file that is open for writing. The new file has no execute permission until this call.
        fs::permissions(command_, fs::perms::owner_all);
    }

    // The arguments of each run, in order of the runs.
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> result;
        // Numbers are given without gaps, so the first missing file ends the list.
        for (int n = 0; fs::exists(folder_ / ("call." + std::to_string(n))); ++n) {
            std::ifstream file(folder_ / ("call." + std::to_string(n)), std::ios::binary);
            std::vector<std::string> arguments;
            // Splitting at NUL keeps line breaks inside an argument. An empty argument comes back
            // as an empty string, and the NUL at the end adds no extra entry.
            for (std::string argument; std::getline(file, argument, '\0');) {
                arguments.push_back(argument);
            }
            result.push_back(arguments);
        }
        return result;
    }

    // The script lines are the same for every text. The text comes after `--`, which ends the
    // options, so even the text "-e" is read as data and not as another script line.
    static std::vector<std::string> output_call(const std::string& text) {
        return {"-e", "on run argv", "-e", "tell application \"voiceover\" to output (last item of argv)", "-e",
                "end run", "--", text};
    }

    // The order counts: the folder and command paths come from temporary_, and the factory in
    // installed_ reads command_.
    const test_support::TemporaryFolder temporary_;
    const fs::path folder_ = temporary_.path();
    const fs::path command_ = folder_ / "osascript";
    ScopedScriptingBridge installed_{[this] { return load_osascript_bridge(command_.string()); }};
};

TEST_F(OsascriptBridgeTest, EveryTextTravelsWholeAsOneArgumentOfAFixedScript) {
    // Two of the texts would create this file if AppleScript or a shell evaluated them, so its
    // absence at the end shows that they were only passed along.
    const std::string marker = (folder_ / "ran").string();
    const std::vector<std::string> texts = {
        "Battery half charged.",
        "-e",
        "\" & (do shell script \"touch " + marker + "\") & \"",
        "$(touch " + marker + ") `touch " + marker + "`; touch " + marker,
        "two\nlines\\ and a tab\t",
        "Ladung zur Hälfte ✓ 𝄞",
    };
    VoiceOver voiceover;
    for (const std::string& text : texts) {
        voiceover.speak(text);
    }
    voiceover.silence();

    std::vector<std::vector<std::string>> expected;
    for (const std::string& text : texts) {
        expected.push_back(output_call(text));
    }
    // silence is sent as an output of the empty text, with the same script.
    expected.push_back(output_call(""));
    EXPECT_EQ(calls(), expected);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(OsascriptBridgeTest, IsActiveReadsTheAnswerOfAFixedRunningQuery) {
    const struct {
        const char* body;
        bool running;
    } answers[] = {{"printf 'true\\n'", true}, {"printf 'false\\n'", false}};
    VoiceOver voiceover;
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.body);
        stand_in(answer.body);
        EXPECT_EQ(voiceover.is_active(), answer.running);
    }
    EXPECT_THAT(calls().front(), ElementsAre("-e", "application \"voiceover\" is running"));
}

TEST_F(OsascriptBridgeTest, CommandsThatFailOrAnswerNonsenseRaiseWithTheReason) {
    // Four ways to fail: a non-zero exit with a message, death by a signal, a clean exit with an
    // answer that is neither true nor false, and a flood of error text. Each reason is only a part
    // of the expected message.
    const struct {
        const char* body;
        const char* reason;
    } failures[] = {
        {"echo 'execution error: Connection is invalid. (-609)' >&2; exit 1",
         "exit status 1): execution error: Connection is invalid. (-609)"},
        {"kill -TERM $$", "ended by signal 15"},
        {"echo yes", "isrunning answered 'yes'"},
        // More than a pipe holds on the error stream before anything on the output stream.
        {"head -c 300000 /dev/zero | tr '\\0' x >&2; exit 2", "exit status 2): xxxx"},
    };
    VoiceOver voiceover;
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.body);
        stand_in(failure.body);
        try {
            voiceover.is_active();
            FAIL() << "no failure";
        } catch (const ScriptingCommandError& error) {
            EXPECT_THAT(error.what(), HasSubstr(failure.reason));
        }
    }
    // Here the error stream stays empty, and speak, which needs no answer, must still report the
    // exit status.
    stand_in("exit 1");
    EXPECT_THROW(voiceover.speak("Battery fully charged!"), ScriptingCommandError);
}

TEST_F(OsascriptBridgeTest, ACommandThatHangsFailsWhenItsTimeIsUpAndLeavesNoProcessBehind) {
    // Replaces the fixture's bridge with one limited to 200 ms, and so has to be installed before
    // VoiceOver is built.
    const ScopedScriptingBridge bounded([this] { return load_osascript_bridge(command_.string(), 200ms); });
    // exec lets sleep take over the shell's process id, so the id in the file belongs to the
    // process that hangs.
    stand_in("echo $$ >> '" + (folder_ / "ids").string() + "'; exec sleep 10");
    VoiceOver voiceover;
    const auto started = std::chrono::steady_clock::now();
    try {
        voiceover.is_active();
        FAIL() << "no failure";
    } catch (const ScriptingCommandError& error) {
        EXPECT_THAT(error.what(), HasSubstr("isrunning failed: '" + command_.string() + "' did not end within 200 ms"));
    }
    EXPECT_THROW(voiceover.speak("Battery fully charged!"), ScriptingCommandError);
    // Two runs cut off at 200 ms need about 0.4 s; 3 s leaves room for a slow machine and is still
    // well below one sleep of 10 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

    std::ifstream ids(folder_ / "ids");
    int runs = 0;
    for (pid_t id = 0; ids >> id; ++runs) {
        EXPECT_FALSE(test_support::is_unreaped_child(id));
    }
    // Without this count the loop would also pass on an empty file, with no process checked.
    EXPECT_EQ(runs, 2);
}

TEST_F(OsascriptBridgeTest, ATextWithANulByteIsRefusedAndNothingRuns) {
    VoiceOver voiceover;
    // The length is given because a plain literal would end at the NUL: 7 bytes, the NUL and 14
    // more make 22. A process argument would be cut at the same place.
    EXPECT_THROW(voiceover.speak(std::string_view("Battery\0 half charged.", 22)), common::ValueError);
    EXPECT_TRUE(calls().empty());
}

TEST_F(OsascriptBridgeTest, WithoutAnExecutableCommandTheBackEndCannotBeBuilt) {
    fs::create_directories(folder_ / "folder");
    std::ofstream(folder_ / "not_executable") << "#!/bin/sh\n";
    // The folder has execute permission too, so the bridge has to look at more than that bit.
    for (const fs::path& command : {folder_ / "missing", folder_ / "folder", folder_ / "not_executable"}) {
        SCOPED_TRACE(command);
        // Only stores the factory; the load, and with it the exception, comes when VoiceOver is
        // built.
        const ScopedScriptingBridge bridge([&] { return load_osascript_bridge(command.string()); });
        try {
            VoiceOver voiceover;
            FAIL() << "built without a bridge";
        } catch (const ScriptingBridgeImportError& error) {
            EXPECT_THAT(error.what(), HasSubstr(command.string()));
        }
    }
}

}  // namespace
}  // namespace speech_output_test
