/*
 * Drives MciPlayer through a fake that records command strings and answers from fields the test
 * sets, with sleeps collected instead of waited out. A play sends open, set, status length and
 * play; a waiting one then sleeps and closes its device. A play that does not wait leaves its
 * device open, and a later call asks for its mode and closes it once it has stopped. Aliases
 * differ from call to call, so the tests read them back from the recorded open commands.
 */
#include "play_sound/mci_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/logging.h"
#include "play_sound/play_sound.h"

namespace play_sound_test {
namespace {

using play_sound::MciPlayer;
using play_sound::MciReply;
using play_sound::PlaySoundError;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records every command; answers "status <alias> length" with `length`, "status <alias> mode"
// with `mode`, and whatever `refuse` names with its code.
class RecordingMci final : public play_sound::Mci {
public:
    std::vector<std::string> commands;
    std::string length = "700";
    std::string mode = "stopped";
    // Asked about every command; 0 accepts it, and another value becomes the reply's error code.
    std::function<std::uint32_t(const std::string&)> refuse = [](const std::string&) { return 0u; };
    // Looked up with at(), which throws for a code not listed here, so a test that refuses with a
    // new code must add its text.
    std::map<std::uint32_t, std::string> error_texts{
        {275, "Cannot find the specified file. Make sure the path and filename are correct."},
        {263, "The specified device is not open or is not recognized by MCI."},
        {277, "A problem occurred in initializing MCI. Try restarting the Windows operating system."},
    };

    // Commands are recorded before they can be refused, so a refused one still counts in
    // `commands`. A refusal also takes precedence over the canned length and mode.
    MciReply send_string(const std::string& command) override {
        commands.push_back(command);
        if (const std::uint32_t code = refuse(command); code != 0) {
            return {code, ""};
        }
        if (command.ends_with(" length")) {
            return {0, length};
        }
        if (command.ends_with(" mode")) {
            return {0, mode};
        }
        return {0, ""};
    }

    std::string get_error_string(std::uint32_t code) override { return error_texts.at(code); }
};

class MciPlayerTest : public ::testing::Test {
protected:
    RecordingMci mci;
    std::vector<double> sleeps;
    // Declared after `mci` and `sleeps` because it is built from the first and its sleep function
    // writes to the second; members are initialised in the order of declaration.
    MciPlayer player{mci, [this](double seconds) { sleeps.push_back(seconds); }};

    // The aliases named at the end of the open commands, oldest first.
    std::vector<std::string> opened_aliases() const {
        std::vector<std::string> aliases;
        for (const std::string& command : mci.commands) {
            if (command.starts_with("open ")) {
                // The alias is the last word, so searching from the end copes with blanks in the
                // file name: open "plug in.wav" alias play_sound_0.5 gives play_sound_0.5.
                aliases.push_back(command.substr(command.rfind(' ') + 1));
            }
        }
        return aliases;
    }
};

TEST_F(MciPlayerTest, NonWaitingPlaySendsTheFourCommandsUnderOneAliasAndReturns) {
    player.play("plugin.wav", false);

    const std::string alias = opened_aliases().at(0);
    EXPECT_THAT(mci.commands, ElementsAre("open \"plugin.wav\" alias " + alias,
                                          "set " + alias + " time format milliseconds",
                                          "status " + alias + " length",
                                          "play " + alias + " from 0 to 700"));
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(MciPlayerTest, WaitingPlaySleepsTheLengthInFractionalSecondsThenClosesTheDevice) {
    struct Case {
        std::string length;
        double seconds;
    };
    // MCI's milliseconds become seconds without rounding to whole ones: 1234 gives 1.234. A length
    // of 0 still leads to one sleep, of 0 seconds. Both cases share one player, but the first play
    // closes its device, so the second also begins with its open command.
    for (const Case& c : {Case{"1234", 1.234}, Case{"0", 0.0}}) {
        mci.commands.clear();
        sleeps.clear();
        mci.length = c.length;

        player.play("exit.wav", true);

        const std::string alias = opened_aliases().at(0);
        EXPECT_THAT(mci.commands, ElementsAre("open \"exit.wav\" alias " + alias,
                                              "set " + alias + " time format milliseconds",
                                              "status " + alias + " length",
                                              "play " + alias + " from 0 to " + c.length, "close " + alias));
        EXPECT_THAT(sleeps, ElementsAre(c.seconds)) << c.length;
    }
}

TEST_F(MciPlayerTest, EachCallOpensAFreshAliasWrittenAsTheShortestRoundTripText) {
    player.play("a.wav", false);
    // This call first asks after the device of a.wav and closes it, as the fake's mode is
    // "stopped"; opened_aliases() skips those commands.
    player.play("b.wav", false);
    ASSERT_EQ(opened_aliases().size(), 2u);
    const std::string first = opened_aliases()[0];
    const std::string second = opened_aliases()[1];

    EXPECT_NE(first, second);
    for (const std::string& alias : {first, second}) {
        ASSERT_TRUE(alias.starts_with("play_sound_")) << alias;
        const std::string digits = alias.substr(std::string("play_sound_").size());
        double value = -1;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Parsing must use up the whole suffix, so the alias holds nothing after the number.
        // Passing the parsed value back through make_alias then shows that the text is the one
        // make_alias writes.
        ASSERT_EQ(parsed.ptr, digits.data() + digits.size()) << alias;
        EXPECT_GE(value, 0.0);
        EXPECT_LT(value, 1.0);
        EXPECT_EQ(play_sound::make_alias(value), alias);
    }
}

TEST(MakeAliasTest, WritesTheShortestTextThatReadsBackAsTheSameDouble) {
    EXPECT_EQ(play_sound::make_alias(0.5), "play_sound_0.5");
    EXPECT_EQ(play_sound::make_alias(0.1), "play_sound_0.1");
    // The sum is not the double nearest to 0.3, so it takes 17 digits to read back as the same
    // value.
    EXPECT_EQ(play_sound::make_alias(0.1 + 0.2), "play_sound_0.30000000000000004");
    EXPECT_EQ(play_sound::make_alias(0.8444218515250481), "play_sound_0.8444218515250481");
    // The exponent form wins here because it is shorter than 0.00001.
    EXPECT_EQ(play_sound::make_alias(1e-05), "play_sound_1e-05");
    EXPECT_EQ(play_sound::make_alias(0.0), "play_sound_0");
}

TEST_F(MciPlayerTest, RefusedOpenFailsWithTheMciLayoutAndSendsNothingMore) {
    mci.refuse = [](const std::string& command) { return command.starts_with("open") ? 275u : 0u; };

    try {
        player.play("no such.wav", true);
        FAIL() << "no failure";
    } catch (const PlaySoundError& failure) {
        const std::string alias = opened_aliases().at(0);
        EXPECT_EQ(std::string(failure.what()),
                  "\n    Error 275 for command:\n        open \"no such.wav\" alias " + alias +
                      "\n    Cannot find the specified file. Make sure the path and filename are correct.");
    }
    // A device that never opened needs no close, so the refused open is the last command.
    EXPECT_EQ(mci.commands.size(), 1u);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(MciPlayerTest, RefusedCommandAfterOpenClosesTheDeviceAndKeepsItsOwnFailure) {
    // The close is refused too: that is logged, and the play failure still reaches the caller.
    mci.refuse = [](const std::string& command) {
        return command.starts_with("play") ? 277u : command.starts_with("close") ? 263u : 0u;
    };
    const common::LogCapture log;

    // The inner catch checks the message and rethrows, so that EXPECT_THROW can still check the
    // type.
    EXPECT_THROW(
        {
            try {
                player.play("plugin.wav", false);
            } catch (const PlaySoundError& failure) {
                EXPECT_THAT(failure.what(), HasSubstr("Error 277 for command:\n        play "));
                throw;
            }
        },
        PlaySoundError);
    const std::string alias = opened_aliases().at(0);
    EXPECT_EQ(mci.commands.back(), "close " + alias);
    // open, set, status length, the refused play and the refused close.
    EXPECT_EQ(mci.commands.size(), 5u);
    ASSERT_EQ(log.messages(common::LogLevel::warning).size(), 1u);
    EXPECT_THAT(log.messages(common::LogLevel::warning)[0], HasSubstr("Unable to close " + alias));

    // The failed sound's device is not remembered for a later sweep.
    mci.refuse = [](const std::string&) { return 0u; };
    mci.commands.clear();
    player.play("plugin.wav", false);
    // A remembered device would make this call begin with a status command asking for its mode.
    EXPECT_TRUE(mci.commands[0].starts_with("open ")) << mci.commands[0];
}

TEST_F(MciPlayerTest, NameHoldingADoubleQuoteIsRefusedBeforeAnyCommand) {
    // Inside the quoted name of an open command, this quote would end the name early and the rest
    // would be read as further words of the command.
    const std::string sneaky = "x.wav\" alias a type waveaudio";
    try {
        player.play(sneaky, false);
        FAIL() << "no failure";
    } catch (const PlaySoundError& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("holds a double quote"));
        EXPECT_THAT(failure.what(), HasSubstr("'x.wav\" alias a type waveaudio'"));
    }
    EXPECT_TRUE(mci.commands.empty());
}

TEST_F(MciPlayerTest, NameWithBlanksTravelsAsOneQuotedName) {
    player.play("C:\\cue sounds\\plug in.wav", false);
    EXPECT_EQ(mci.commands.at(0), "open \"C:\\cue sounds\\plug in.wav\" alias " + opened_aliases().at(0));
}

TEST_F(MciPlayerTest, DeviceNotWaitedForIsClosedByALaterCallOnceItStopsPlaying) {
    mci.mode = "playing";
    player.play("quartercharge.wav", false);
    const std::string first = opened_aliases().at(0);

    mci.commands.clear();
    player.play("halfcharge.wav", false);
    // The first device still reports "playing", so it is asked for its mode but not closed, and
    // stays remembered for the next call.
    EXPECT_EQ(mci.commands.at(0), "status " + first + " mode");
    EXPECT_TRUE(mci.commands.at(1).starts_with("open \"halfcharge.wav\"")) << mci.commands.at(1);
    const std::string second = opened_aliases().at(0);

    // The fake gives one mode for all aliases, so both earlier devices now count as stopped. They
    // are swept oldest first, before the new sound is opened.
    mci.mode = "stopped";
    mci.commands.clear();
    player.play("exit.wav", true);
    const std::string last = opened_aliases().at(0);
    EXPECT_THAT(mci.commands,
                ElementsAre("status " + first + " mode", "close " + first, "status " + second + " mode",
                            "close " + second, "open \"exit.wav\" alias " + last,
                            "set " + last + " time format milliseconds", "status " + last + " length",
                            "play " + last + " from 0 to 700", "close " + last));

    mci.commands.clear();
    player.play("exit.wav", true);
    EXPECT_TRUE(mci.commands.at(0).starts_with("open ")) << "closed devices are forgotten";
}

TEST_F(MciPlayerTest, UnreadableLengthFailsAWaitingCallAndClosesTheDevice) {
    mci.length = "soon";
    EXPECT_THROW(player.play("exit.wav", true), common::ValueError);
    // The device was already open when its length proved unreadable, so it is closed before the
    // error reaches the caller.
    EXPECT_EQ(mci.commands.back(), "close " + opened_aliases().at(0));
    EXPECT_TRUE(sleeps.empty());
}

}  // namespace
}  // namespace play_sound_test
