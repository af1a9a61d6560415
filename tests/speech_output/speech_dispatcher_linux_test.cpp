#include "speech_output/outputs/speech_dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "speech_output/espeak_capture.h"
#include "speech_output/outputs/auto.h"
#include "speech_output/outputs/backend_set.h"
#include "speech_output/speechd_capture.h"
#include "support/captured_stream.h"

namespace speech_output_test {
namespace {

using speech_output::outputs::Auto;
using speech_output::outputs::CallbackType;
using speech_output::outputs::SpeechDispatcher;
using speech_output::outputs::SSIPCommunicationError;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::StartsWith;

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::string> lines_of(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> names(const Auto& automatic) {
    std::vector<std::string> result;
    for (const auto& backend : automatic.outputs()) {
        result.emplace_back(backend->settings().name);
    }
    return result;
}

TEST(SpeechDispatcherLinuxTest, SentenceReachesTheDaemonWhichReportsItsEnd) {
    SpeechdCapture daemon;
    SpeechDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.is_active());
    // Marked as speaking by hand: only the daemon's END for this text can clear it.
    dispatcher._callback(CallbackType::BEGIN);
    dispatcher.speak("Battery fully charged!");
    EXPECT_THAT(daemon.wait_for(1), ElementsAre("Battery fully charged!"));
    EXPECT_TRUE(eventually([&] { return !dispatcher.is_speaking(); }));
}

// The daemon hands text-priority messages to a busy module at once (dropping some itself), so
// what a cancel removes cannot be told apart in what it spoke; the requests are read from the
// client instead, and the daemon shows that the new text still follows the cancel.
TEST(SpeechDispatcherLinuxTest, InterruptCancelsAndTheNewTextIsSpokenLast) {
    SpeechdCapture daemon;
    const auto speechd = std::make_shared<RecordingSpeechd>();
    SpeechDispatcher dispatcher(speechd);
    const std::string events = " events=BEGIN,CANCEL,END";
    std::vector<std::string> expected{"open"};
    for (int index = 0; index < 20; ++index) {
        dispatcher.speak("queued " + std::to_string(index));
        expected.push_back("speak queued " + std::to_string(index) + events);
    }
    dispatcher.speak("Charge monitor disabled.", {.interrupt = true});
    expected.insert(expected.end(), {"cancel", "speak Charge monitor disabled." + events});
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> lines = daemon.spoken();
        return !lines.empty() && lines.back() == "Charge monitor disabled.";
    }));
    dispatcher.silence();
    expected.emplace_back("cancel");
    EXPECT_THAT(speechd->requests(), ElementsAreArray(expected));
    // The events asked for are the ones the daemon reports.
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> calls = speechd->calls();
        return std::find(calls.begin(), calls.end(), "event END") != calls.end();
    }));
}

TEST(SpeechDispatcherLinuxTest, ALostConnectionIsOpenedAgainAndSpeechGoesOn) {
    SpeechdCapture daemon;
    const auto speechd = std::make_shared<RecordingSpeechd>();
    SpeechDispatcher dispatcher(speechd);
    dispatcher.speak("Battery half charged.");
    ASSERT_THAT(daemon.wait_for(1), ElementsAre("Battery half charged."));
    daemon.stop();
    daemon.start();
    EXPECT_NO_THROW(dispatcher.speak("Battery 3 quarters charged."));
    // Heard before the cancel below: a cancel that overtook it would drop the text unspoken.
    EXPECT_THAT(daemon.wait_for(2), ElementsAre("Battery half charged.", "Battery 3 quarters charged."));
    EXPECT_NO_THROW(dispatcher.silence());
    EXPECT_TRUE(dispatcher.is_active());
    const std::vector<std::string> requests = speechd->requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "open"), 2);
}

// Auto asks is_active before every sentence: while the service is gone it must answer at once
// and fall to eSpeak, and notice the service's return within a few seconds.
TEST(SpeechDispatcherLinuxTest, WhileTheServiceIsGoneTheBackEndIsInactiveAndTriesAgainEveryFewSeconds) {
    SpeechdCapture daemon;
    const auto speechd = std::make_shared<RecordingSpeechd>();
    SpeechDispatcher dispatcher(speechd);
    daemon.stop();
    EXPECT_THROW(dispatcher.speak("Battery half charged."), SSIPCommunicationError);
    const auto asked = std::chrono::steady_clock::now();
    int active = 0;
    for (int index = 0; index < 100; ++index) {
        active += dispatcher.is_active() ? 1 : 0;
    }
    EXPECT_EQ(active, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    // The first connection, and the one tried when the text failed: none while inactive.
    EXPECT_THAT(speechd->requests(), ElementsAre("open", HasSubstr("speak Battery half charged."), "open"));

    daemon.start();
    EXPECT_TRUE(eventually([&] { return dispatcher.is_active(); }));
    const std::vector<std::string> requests = speechd->requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "open"), 3);
    dispatcher.speak("Battery a quarter charged.");
    EXPECT_THAT(daemon.wait_for(1), ElementsAre("Battery a quarter charged."));
}

TEST(SpeechDispatcherLinuxTest, EventsOfTheServiceSetAndClearTheSpeakingFlag) {
    test_support::CapturedStream captured_stdout(test_support::StandardStream::output);
    SpeechDispatcher dispatcher;  // no daemon: the flag works all the same
    captured_stdout.text();
    struct Step {
        CallbackType event;
        bool speaking_after;
    };
    const std::vector<Step> steps = {
        {CallbackType::BEGIN, true},  {CallbackType::PAUSE, true},       {CallbackType::END, false},
        {CallbackType::BEGIN, true},  {CallbackType::INDEX_MARK, true},  {CallbackType::CANCEL, false},
        {CallbackType::RESUME, false}, {CallbackType::BEGIN, true},      {CallbackType::BEGIN, true},
    };
    EXPECT_FALSE(dispatcher.is_speaking());
    for (const Step& step : steps) {
        dispatcher._callback(step.event);
        EXPECT_EQ(dispatcher.is_speaking(), step.speaking_after) << static_cast<int>(step.event);
    }
}

TEST(SpeechDispatcherLinuxTest, ClosedClientStaysActiveButTakesNoMoreRequests) {
    SpeechdCapture daemon;
    SpeechDispatcher dispatcher;
    dispatcher.close();
    EXPECT_TRUE(dispatcher.is_active());
    EXPECT_THROW(dispatcher.speak("Battery half charged."), SSIPCommunicationError);
    EXPECT_THROW(dispatcher.silence(), SSIPCommunicationError);
    EXPECT_NO_THROW(dispatcher.close());
    EXPECT_TRUE(daemon.spoken().empty());
}

TEST(SpeechDispatcherLinuxTest, WithoutADaemonTheReasonIsPrintedAndTheBackEndIsInactive) {
    SpeechdCapture daemon;
    daemon.stop();
    test_support::CapturedStream captured_stdout(test_support::StandardStream::output);
    SpeechDispatcher dispatcher;
    const std::string printed = captured_stdout.text();
    EXPECT_FALSE(dispatcher.is_active());
    EXPECT_FALSE(dispatcher.is_speaking());
    // libspeechd's own reason, one line, nothing of ours before it.
    EXPECT_THAT(printed, HasSubstr(daemon.address().substr(daemon.address().find(':') + 1)));
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_THROW(dispatcher.speak("Battery half charged."), common::AttributeError);
}

TEST(SpeechDispatcherLinuxTest, AutoSpeaksThroughTheDaemonAndThroughESpeakOnceItIsGone) {
    capture_espeak();
    SpeechdCapture daemon;
    {
        Auto automatic(speech_output::outputs::backend_set("Linux"));
        ASSERT_THAT(names(automatic), ElementsAre("Linux Speech Dispatcher", "Linux ESpeak"));
        const std::size_t samples = espeak_samples();
        automatic.output("Battery fully charged!");
        EXPECT_THAT(daemon.wait_for(1), ElementsAre("Battery fully charged!"));
        EXPECT_EQ(espeak_samples(), samples);
        EXPECT_EQ(automatic.is_system_output(), false);

        daemon.stop();
        // The old connection was lost and no new one can be made: a failure, not a program
        // ended by SIGPIPE, and the next sentence goes to eSpeak.
        EXPECT_THROW(automatic.output("Battery half charged."), SSIPCommunicationError);
        const std::size_t before = espeak_samples();
        EXPECT_NO_THROW(automatic.output("Battery half charged."));
        EXPECT_GT(espeak_samples(), before);
    }
    test_support::CapturedStream captured_stdout(test_support::StandardStream::output);
    Auto automatic(speech_output::outputs::backend_set("Linux"));
    captured_stdout.text();
    ASSERT_EQ(automatic.outputs().size(), 2u);
    EXPECT_FALSE(automatic.outputs()[0]->is_active());
    const std::size_t samples = espeak_samples();
    automatic.output("Battery a quarter charged.");
    EXPECT_GT(espeak_samples(), samples);
    EXPECT_THAT(daemon.spoken(), ElementsAre("Battery fully charged!"));
}

// libspeechd starts the user's service through SPEECHD_CMD; here through a script that writes
// down that it was asked and starts a private daemon on the socket it is given.
TEST(SpeechDispatcherLinuxTest, OnlyTheUsersOwnServiceIsStartedNeverOneAtAGivenAddress) {
    char folder_name[] = "/tmp/brenvik-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(folder_name), nullptr);
    const std::string folder = folder_name;
    const std::string spawned = folder + "/spawned.txt";
    const std::string runtime = folder + "/runtime";
    const std::string script = folder + "/spawn";
    std::filesystem::create_directory(runtime);
    std::ofstream(script) << "#!/bin/sh\n"
                          << "echo \"$*\" >> '" << spawned << "'\n"
                          << "for socket; do :; done\n"
                          << "exec '" SPEECHD_CAPTURE_SCRIPT "' start \"$(dirname \"$socket\")\" >/dev/null\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string probe = "env -u SPEECHD_ADDRESS SPEECHD_CMD='" + script + "' XDG_RUNTIME_DIR='" + runtime + "' ";

    const auto at_address =
        command_output(probe + "SPEECHD_ADDRESS=unix_socket:" + folder + "/none.sock " LINUX_BACKENDS_PROBE);
    // Were one started all the same, it would run in the address's folder.
    command_output("'" SPEECHD_CAPTURE_SCRIPT "' stop '" + folder + "'");
    ASSERT_TRUE(at_address.has_value());
    EXPECT_THAT(*at_address, HasSubstr("speech_dispatcher active=0\n"));
    EXPECT_FALSE(std::filesystem::exists(spawned));

    const auto own = command_output(probe + LINUX_BACKENDS_PROBE " 'Battery fully charged!'");
    const std::string daemon = runtime + "/speech-dispatcher";
    const bool spoken = eventually([&] { return !lines_of(daemon + "/spoken.txt").empty(); });
    command_output("'" SPEECHD_CAPTURE_SCRIPT "' stop '" + daemon + "'");
    ASSERT_TRUE(own.has_value());
    EXPECT_THAT(*own, HasSubstr("speech_dispatcher active=1\n"));
    // Started once: the second client of the probe found it running.
    EXPECT_THAT(lines_of(spawned), ElementsAre(StartsWith("--spawn ")));
    EXPECT_TRUE(spoken);
    EXPECT_THAT(lines_of(daemon + "/spoken.txt"), ElementsAre("Battery fully charged!"));
    std::filesystem::remove_all(folder);
}

// The probe speaks once more from an exit handler that runs after the objects exit destroys,
// and waits there for the service's END: every event thread outlives those objects. Freed
// memory is overwritten, so a registry of callbacks that died with them cannot seem to work.
TEST(SpeechDispatcherLinuxTest, EventsThatComeInDuringExitFindTheirHandler) {
    SpeechdCapture daemon;
    const auto output = command_output(
        "GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.perturb=165 " SPEECH_DISPATCHER_EXIT_PROBE);
    ASSERT_TRUE(output.has_value()) << "the probe failed";
    EXPECT_EQ(*output, "speaking ended during exit\n");
    EXPECT_THAT(daemon.wait_for(2), ElementsAre("Battery fully charged!", "Charge monitor disabled."));
}

}  // namespace
}  // namespace speech_output_test
