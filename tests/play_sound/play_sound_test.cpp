/*
 * Checks which player a system name selects, and that play_sound follows the overridden platform
 * name rather than the machine it runs on.
 */
#include "play_sound/play_sound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "common/platform_info.h"
#include "play_sound/system_players.h"

namespace play_sound_test {
namespace {

using play_sound::Variant;

TEST(VariantForSystemTest, ChoosesBySystemNameExactly) {
    struct Case {
        const char* system;
        Variant variant;
    };
    // The match is exact and case-sensitive: "windows" and "darwin" fall through to the nix
    // variant, as do an unknown system and an empty name.
    for (const Case& c : {Case{"Windows", Variant::windows}, Case{"Darwin", Variant::macos},
                          Case{"Linux", Variant::nix}, Case{"FreeBSD", Variant::nix},
                          Case{"windows", Variant::nix}, Case{"darwin", Variant::nix}, Case{"", Variant::nix}}) {
        EXPECT_EQ(play_sound::variant_for_system(c.system), c.variant) << c.system;
    }
}

TEST(PlaySoundTest, DarwinReachesTheMacosPlayerWhichThisBuildLacks) {
    const common::ScopedPlatformOverride darwin({"Darwin", 64});
    try {
        play_sound::play_sound("exit.wav");
        FAIL() << "no failure";
    } catch (const common::ImportError& failure) {
        // The text shows that the call got as far as the macOS player instead of failing
        // elsewhere.
        EXPECT_THAT(failure.what(), ::testing::HasSubstr("macOS sound class"));
    }
}

}  // namespace
}  // namespace play_sound_test
