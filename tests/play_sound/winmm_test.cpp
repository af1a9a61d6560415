// The Windows player against winmm as Wine provides it. Wine's MCI plays through ALSA, whose
// default device the test command sets to the null one (see CMakeLists.txt).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/error.h"
#include "common/platform_info.h"
#include "common/utf.h"
#include "play_sound/mci.h"
#include "play_sound/play_sound.h"
#include "play_sound/system_players.h"
#include "play_sound/wav_file.h"
#include "support/temporary_folder.h"
#include "play_sound/winmm_mci.h"

namespace play_sound_test {
namespace {

using namespace std::chrono_literals;
using play_sound::PlaySoundError;
using play_sound::winCommand;
using test_support::TemporaryFolder;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts what is open in MCI as a whole, not just this player's devices, so the tests compare it
// with a count taken beforehand instead of with zero.
int open_device_count() {
    return std::stoi(winCommand(play_sound::winmm_mci(), {"sysinfo all quantity open"}));
}

class WinmmTest : public ::testing::Test {
protected:
    TemporaryFolder folder;

    std::string wav(const std::string& name, int milliseconds) const {
        write_wav(folder.path() / name, milliseconds);
        return common::path_to_utf8(folder.path() / name);
    }
};

// The space in the file name makes the quotes around the path necessary: without them the command
// would end the name at "plug".
TEST_F(WinmmTest, CommandsOpenMeasureAndPlayARealWav) {
    const std::string sound = wav("plug in.wav", 700);
    play_sound::Mci& mci = play_sound::winmm_mci();

    winCommand(mci, {"open \"" + sound + "\" alias", "cue"});
    // Must come before the length is asked for: the answer is in the device's current time format,
    // and the test expects 700 for 700 ms.
    winCommand(mci, {"set", "cue", "time format milliseconds"});
    const std::string length = winCommand(mci, {"status", "cue", "length"});
    EXPECT_EQ(length, "700");
    // "wait" holds the command until the sound has ended, which is why the mode read next is
    // already "stopped".
    EXPECT_NO_THROW(winCommand(mci, {"play", "cue", "from 0 to", length, "wait"}));
    EXPECT_EQ(winCommand(mci, {"status", "cue", "mode"}), "stopped");
    winCommand(mci, {"close", "cue"});
}

// Two refusals are provoked: opening a file that does not exist gives 275, and opening under an
// alias that is in use gives 289. The message must carry the code, the command as it was sent and
// MCI's own text.
TEST_F(WinmmTest, RefusedCommandsReportTheirCodeCommandAndText) {
    const std::string sound = wav("exit.wav", 150);
    const std::string missing = common::path_to_utf8(folder.path() / "missing.wav");
    play_sound::Mci& mci = play_sound::winmm_mci();
    // Stays open throughout the loop, so that the second case finds its alias in use.
    winCommand(mci, {"open \"" + sound + "\" alias", "taken"});

    struct Case {
        std::string command;
        int code;
    };
    for (const Case& c : {Case{"open \"" + missing + "\" alias nothing", 275},
                          Case{"open \"" + sound + "\" alias taken", 289}}) {
        try {
            winCommand(mci, {c.command});
            ADD_FAILURE() << c.command << " was accepted";
        } catch (const PlaySoundError& failure) {
            // Asked of MCI rather than written out here, so the test does not depend on the
            // wording of the installed winmm.
            const std::string text = mci.get_error_string(static_cast<std::uint32_t>(c.code));
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(std::string(failure.what()), "\n    Error " + std::to_string(c.code) +
                                                       " for command:\n        " + c.command + "\n    " + text);
        }
    }
    // Devices stay open until closed, and one left here would still hold the alias and be counted
    // by open_device_count.
    winCommand(mci, {"close", "taken"});
}

TEST_F(WinmmTest, WaitingPlayReturnsAfterTheLengthAndClosesItsDevice) {
    const std::string sound = wav("exit.wav", 700);
    const int devices_before = open_device_count();

    const auto start = Clock::now();
    play_sound::_play_sound_windows(sound, true);
    const double elapsed = seconds_since(start);

    // The lower bound lies 10 ms under the sound's 700 ms to allow for timing; the upper one is
    // wide, since a loaded machine may start and close the device slowly.
    EXPECT_GE(elapsed, 0.69);
    EXPECT_LT(elapsed, 5.0);
    EXPECT_EQ(open_device_count(), devices_before);
}

// A play that does not wait leaves its device open, as nothing is there to close it when the sound
// ends. The count therefore goes up by one and comes back down only through later calls.
TEST_F(WinmmTest, NonWaitingPlayReturnsAtOnceAndALaterCallClosesItsDevice) {
    const std::string long_sound = wav("plugin.wav", 3000);
    const std::string short_sound = wav("plugout.wav", 100);
    const int devices_before = open_device_count();

    const auto start = Clock::now();
    play_sound::_play_sound_windows(long_sound, false);
    // Well under the sound's 3 seconds, so a call that waited for the end would fail here.
    EXPECT_LT(seconds_since(start), 2.0);
    EXPECT_EQ(open_device_count(), devices_before + 1);

    std::this_thread::sleep_for(3500ms);  // past the end of the long sound
    // On a loaded machine Wine's null device can fall behind the clock; each later call
    // closes the device once it has ended.
    const auto deadline = Clock::now() + 20s;
    // Plays at least once, since it takes a later call to close the device. Each short sound waits
    // and closes its own, so the count returns to the earlier one as soon as the long sound's
    // device is gone.
    do {
        play_sound::_play_sound_windows(short_sound, true);
    } while (open_device_count() != devices_before && Clock::now() < deadline);
    EXPECT_EQ(open_device_count(), devices_before);
}

TEST_F(WinmmTest, MissingFileFailsAtOpenNamingTheWholeCommand) {
    const std::string missing = common::path_to_utf8(folder.path() / "missing.wav");
    const int devices_before = open_device_count();
    try {
        play_sound::_play_sound_windows(missing, false);
        FAIL() << "no failure";
    } catch (const PlaySoundError& failure) {
        // Only the start is compared: what follows the alias prefix, and the error text after it,
        // are left open.
        EXPECT_THAT(failure.what(), StartsWith("\n    Error 275 for command:\n        open \"" + missing +
                                               "\" alias play_sound_"));
    }
    // A failed open must leave no device behind.
    EXPECT_EQ(open_device_count(), devices_before);
}

TEST(PlaySoundWindowsTest, WindowsUsesMciAndThePipelineIsNotBuiltHere) {
    EXPECT_THROW(play_sound::play_sound("C:\\no such folder\\exit.wav"), PlaySoundError);

    // From here to the end of the test the player takes the platform for Linux and turns to
    // GStreamer, which fails with an ImportError in this build. The call above had to come first,
    // while the real platform still chose MCI.
    const common::ScopedPlatformOverride linux_platform({"Linux", 64});
    try {
        play_sound::play_sound("exit.wav", false);
        FAIL() << "no failure";
    } catch (const common::ImportError& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("GStreamer"));
    }
}

}  // namespace
}  // namespace play_sound_test
