/*
 * Checks sound_url_text and play_through_sound_class against a fake sound class, so nothing is
 * loaded or heard. The fake, the sounds it hands out and the fixture's sleep function all append
 * to one list of calls, which lets a test compare the order of loading, playing, asking the
 * duration and sleeping in a single match.
 */
#include "play_sound/macos_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/utf.h"

namespace play_sound_test {
namespace {

using ::testing::ElementsAre;

// Stands in for NSSound: records, in order, what the player asks of the class and its sounds.
class RecordingSoundClass final : public play_sound::SoundClass {
public:
    std::vector<std::string> calls;
    bool loads = true;
    double duration = 0.7;

    // The call is recorded before the outcome is decided, so a failed load still leaves its entry.
    // Null stands for a sound that could not be loaded.
    std::unique_ptr<play_sound::Sound> load_by_reference(const std::string& url_text) override {
        calls.push_back("load " + url_text);
        if (!loads) {
            return nullptr;
        }
        return std::make_unique<RecordingSound>(*this);
    }

private:
    class RecordingSound final : public play_sound::Sound {
    public:
        explicit RecordingSound(RecordingSoundClass& owner) : owner_(owner) {}
        void play() override { owner_.calls.push_back("play"); }
        double duration() override {
            owner_.calls.push_back("duration");
            return owner_.duration;
        }

    private:
        // Sounds write into their owner's list and read its duration through this reference, so
        // the owner must outlive them.
        RecordingSoundClass& owner_;
    };
};

class MacosPlayerTest : public ::testing::Test {
protected:
    RecordingSoundClass sound_class;
    std::vector<double> sleeps;
    // Returns at once, so a waiting play costs the test no real time; the seconds asked for are
    // kept in `sleeps`.
    std::function<void(double)> sleep = [this](double seconds) {
        sound_class.calls.push_back("sleep");
        sleeps.push_back(seconds);
    };
    std::string working_folder = common::path_to_utf8(std::filesystem::current_path());
};

TEST(SoundUrlTextTest, MakesFileUrlsAndLeavesUrlsAlone) {
    struct Case {
        std::string sound;
        std::string url_text;
    };
    // Blanks stay as they are in the URL text, and a name that already has a scheme ignores the
    // folder.
    const Case cases[] = {
        {"exit.wav", "file:///home/me/brenvik/exit.wav"},
        {"cues/exit.wav", "file:///home/me/brenvik/cues/exit.wav"},
        {"/Library/Sounds/exit.wav", "file:///Library/Sounds/exit.wav"},
        {"a name with blanks.wav", "file:///home/me/brenvik/a name with blanks.wav"},
        {"https://example.com/exit.wav", "https://example.com/exit.wav"},
        {"file:///tmp/exit.wav", "file:///tmp/exit.wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play_sound::sound_url_text(c.sound, "/home/me/brenvik"), c.url_text) << c.sound;
    }
}

TEST_F(MacosPlayerTest, WaitingPlayLoadsFromTheWorkingFolderPlaysAndSleepsTheDuration) {
    play_sound::play_through_sound_class(sound_class, sleep, "exit.wav", true);

    EXPECT_THAT(sound_class.calls,
                ElementsAre("load file://" + working_folder + "/exit.wav", "play", "duration", "sleep"));
    EXPECT_THAT(sleeps, ElementsAre(0.7));
}

TEST_F(MacosPlayerTest, NonWaitingPlayReturnsOnceStarted) {
    play_sound::play_through_sound_class(sound_class, sleep, "/cues/plugin.wav", false);

    // Neither the duration nor a sleep is asked for when the caller does not wait.
    EXPECT_THAT(sound_class.calls, ElementsAre("load file:///cues/plugin.wav", "play"));
}

TEST_F(MacosPlayerTest, SoundThatCannotBeLoadedFailsNamingItsUrlText) {
    sound_class.loads = false;
    try {
        play_sound::play_through_sound_class(sound_class, sleep, "missing.wav", true);
        FAIL() << "no failure";
    } catch (const common::OSError& failure) {
        EXPECT_EQ(std::string(failure.what()), "Unable to load sound named: file://" + working_folder + "/missing.wav");
    }
    // The failed load is the one call: nothing is played or slept after it.
    EXPECT_EQ(sound_class.calls.size(), 1u);
}

}  // namespace
}  // namespace play_sound_test
