/*
 * Checks how playbin_uri turns a sound's name into a URI: web URLs pass through, while paths are
 * made absolute, normalised and percent-encoded.
 */
#include "play_sound/playbin_uri.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace play_sound_test {
namespace {

TEST(PlaybinUriTest, WebUrlsPassUnchangedAndPathsBecomeEncodedFileUrls) {
    struct Case {
        std::string sound;
        std::string uri;
    };
    const Case cases[] = {
        {"http://example.com/a b.wav", "http://example.com/a b.wav"},
        {"https://example.com/exit.wav?x=1", "https://example.com/exit.wav?x=1"},
        {"/tmp/exit.wav", "file:///tmp/exit.wav"},
        {"/tmp/cue sounds/plug in.wav", "file:///tmp/cue%20sounds/plug%20in.wav"},
        {"/tmp/a#b%c?d&e+f\"g'.wav", "file:///tmp/a%23b%25c%3Fd%26e%2Bf%22g%27.wav"},
        {"/tmp/./x/../Ünïcode_~-.wav", "file:///tmp/%C3%9Cn%C3%AFcode_~-.wav"},
        {"HTTP://example.com/exit.wav",
         "file://" + play_sound::percent_encode_path(std::filesystem::current_path().string()) +
             "/HTTP%3A/example.com/exit.wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play_sound::playbin_uri(c.sound), c.uri) << c.sound;
    }
}

TEST(PlaybinUriTest, RelativeNamesAreTakenFromTheWorkingFolder) {
    const std::string folder = std::filesystem::current_path().string();
    EXPECT_EQ(play_sound::playbin_uri("plug in.wav"),
              "file://" + play_sound::percent_encode_path(folder) + "/plug%20in.wav");
}

}  // namespace
}  // namespace play_sound_test
