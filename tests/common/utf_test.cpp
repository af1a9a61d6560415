/*
 * Checks the conversions between UTF-8 and UTF-16 on valid text first, then on malformed input,
 * and last the path helpers, both in memory and against a real folder. Malformed input has to
 * yield U+FFFD in either direction, and the exact number of replacement characters matters: a
 * table pairs each bad byte sequence with its full expected output.
 */
#include "common/utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/temporary_folder.h"

namespace common_test {
namespace {

using namespace std::string_view_literals;
namespace fs = std::filesystem;

TEST(UtfTest, RoundTripsIncludingCharactersOutsideTheBmp) {
    // The sv suffix takes the length from the literal, so the text that starts with a nul byte is
    // tested whole; read as a C string it would be empty.
    for (const std::string_view text : {""sv, "plain ASCII"sv, "café"sv, "日本語"sv, "😀 battery 🔋 low"sv,
                                        "\x00 nul inside"sv, "\xf4\x8f\xbf\xbf"sv /* U+10FFFF */}) {
        EXPECT_EQ(common::utf16_to_utf8(common::utf8_to_utf16(text)), text);
    }
}

TEST(UtfTest, EncodesSurrogatePairs) {
    // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten bits,
    // 0x200, give DE00.
    EXPECT_EQ(common::utf8_to_utf16("a😀é"), u"a\xD83D\xDE00\x00E9");
    EXPECT_EQ(common::utf16_to_utf8(u"\xD83D\xDD0B"), "🔋");
}

struct MalformedUtf8 {
    std::string_view input;
    // A truncated but valid beginning gives one U+FFFD, as with e6 97. A byte that can't continue
    // the sequence starts afresh: after ed only 80 to 9f may follow, so ed a0 80 gives three.
    std::u16string_view expected;
};

// Python's bytes.decode("utf-8", "replace") gives the same results.
constexpr MalformedUtf8 malformed_utf8[] = {
    {"\xff"sv, u"\xFFFD"},
    {"\x80" "a"sv, u"\xFFFD" "a"},
    {"\xe6\x97" "A"sv, u"\xFFFD" "A"},
    {"\xf0\x9f\x98"sv, u"\xFFFD"},
    {"\xc0\xaf"sv, u"\xFFFD\xFFFD"},
    {"\xe0\x80\xaf"sv, u"\xFFFD\xFFFD\xFFFD"},
    {"\xf0\x8f\xbf\xbf"sv, u"\xFFFD\xFFFD\xFFFD\xFFFD"},
    {"\xed\xa0\x80"sv, u"\xFFFD\xFFFD\xFFFD"},
    {"\xf4\x90\x80\x80"sv, u"\xFFFD\xFFFD\xFFFD\xFFFD"},
};

TEST(UtfTest, MalformedUtf8BecomesReplacementCharacters) {
    for (const MalformedUtf8& c : malformed_utf8) {
        EXPECT_EQ(common::utf8_to_utf16(c.input), c.expected) << testing::PrintToString(std::string(c.input));
    }
}

TEST(UtfTest, UnpairedSurrogatesBecomeReplacementCharacters) {
    // The literal is split before the b because b is a hex digit and would otherwise join the
    // escape.
    EXPECT_EQ(common::utf16_to_utf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(common::utf16_to_utf8(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(common::utf16_to_utf8(u"\xD83D"), "\xEF\xBF\xBD");
}

TEST(UtfTest, PathRoundTripsThroughUtf8) {
    const fs::path path = common::path_from_utf8("é/日本.txt");
    EXPECT_EQ(common::path_to_utf8(path), "é/日本.txt");
    EXPECT_EQ(common::path_to_utf8(path.filename()), "日本.txt");
    EXPECT_EQ(common::path_to_utf8(path.parent_path()), "é");
    EXPECT_EQ(common::path_to_utf8(path.extension()), ".txt");
}

TEST(UtfTest, PathNamesTheFileOnDisk) {
    const test_support::TemporaryFolder folder;
    const fs::path file = folder.path() / common::path_from_utf8("é/日本.txt");
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // checks below.
    std::ofstream(file) << "x";

    EXPECT_TRUE(fs::exists(file));
    std::string listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path())) {
        listed += common::path_to_utf8(entry.path().filename());
    }
    // All names in the folder are joined, so a second, wrongly named entry would fail here too.
    EXPECT_EQ(listed, "日本.txt");
}

}  // namespace
}  // namespace common_test
