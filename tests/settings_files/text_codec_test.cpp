/*
 * Checks how text becomes file bytes and back, for the cp1252 and utf-8 codecs and for the
 * line-end step around them. Failures are matched by their exact message or by the reported
 * position, so a wrong offset counts as a failure too. The last two tests go through
 * encode_file_text() and decode_file_text(), where text in memory uses LF alone and the line end
 * on disk comes from the format.
 */
#include "settings_files/text_codec.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "settings_files/file_text.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

TEST(TextCodecTest, Cp1252MapsEveryByteBothWays) {
    std::string all_bytes;
    for (int byte = 0; byte < 256; ++byte) {
        all_bytes += static_cast<char>(byte);
    }
    // The round trip needs 256 distinct characters, so the bytes cp1252 leaves undefined must
    // decode as well: 0x81 becomes U+0081, while 0x80 becomes the euro sign U+20AC.
    const std::string text = cp1252_codec().decode(all_bytes);
    EXPECT_EQ(cp1252_codec().encode(text), all_bytes);
    EXPECT_EQ(cp1252_codec().decode("\x80\x81\x9f\xe9\xff"), "\u20ac\u0081\u0178\u00e9\u00ff");
}

TEST(TextCodecTest, CharactersAnEncodingLacksFailNamingThem) {
    try {
        cp1252_codec().encode("a\u0101");
        FAIL() << "no failure";
    } catch (const common::ValueError& error) {
        EXPECT_STREQ(error.what(),
                     "'cp1252' codec can't encode character '\\u0101' in position 1: character maps to <undefined>");
    }
    EXPECT_THROW(cp1252_codec().encode("\U0001f600"), common::ValueError);
    try {
        cp1252_codec().encode("ab\x80");  // not UTF-8
        FAIL() << "no failure";
    } catch (const common::ValueError& error) {
        EXPECT_STREQ(error.what(), "'cp1252' codec can't encode byte 0x80 in position 2: invalid utf-8");
    }
}

TEST(TextCodecTest, Utf8IsStrictBothWays) {
    EXPECT_EQ(utf8_codec().decode("caf\xc3\xa9"), "caf\u00e9");
    try {
        utf8_codec().decode("ab\xff");
        FAIL() << "no failure";
    } catch (const common::ValueError& error) {
        EXPECT_STREQ(error.what(), "'utf-8' codec can't decode byte 0xff in position 2: invalid utf-8");
    }
    // Long ASCII runs are checked a word at a time: a bad byte after them is still found.
    for (const auto& [bytes, position] : {std::pair<std::string, int>{"0123456789\xff", 10},
                                          {"01234567\xc3", 8},
                                          {"0123\xff" "56789abcdef", 4},
                                          {"0123456789abcdef\xed\xa0\x80xyz", 16}}) {
        // The positions are zero-based byte offsets. They put the bad byte inside the first eight
        // bytes (4), right after eight (8) or sixteen (16), and in a short tail (10). The 0xc3
        // case is a lead byte with nothing after it.
        const std::exception_ptr failure = failure_of([&] { utf8_codec().decode(bytes); });
        EXPECT_NE(failure_text(failure).find("in position " + std::to_string(position)),
                  std::string::npos)
            << failure_text(failure);
    }
    EXPECT_EQ(utf8_codec().decode("caf\xc3\xa9 0123456789abcdef"), "caf\u00e9 0123456789abcdef");
    EXPECT_THROW(utf8_codec().decode("\xed\xa0\x80"), common::ValueError);  // an encoded surrogate
    EXPECT_THROW(utf8_codec().encode("\xc3"), common::ValueError);
}

TEST(TextCodecTest, EveryLineFeedBecomesTheLineEndBeforeEncoding) {
    const settings_files::TextFileFormat windows{&cp1252_codec(), "\r\n"};
    EXPECT_EQ(settings_files::encode_file_text("a\n\u00e9\n\n", windows), "a\r\n\xe9\r\n\r\n");
    const settings_files::TextFileFormat linux_format{&utf8_codec(), "\n"};
    EXPECT_EQ(settings_files::encode_file_text("a\n\u00e9\n", linux_format), "a\n\xc3\xa9\n");
}

TEST(TextCodecTest, ReadingTakesLfCrLfAndLoneCrAsLineEndsAndNothingElse) {
    // The run "\r\r\n" is a lone CR followed by a CRLF, so it gives two line ends and leaves an
    // empty line between d and e.
    EXPECT_EQ(settings_files::decode_file_text("a\r\nb\rc\nd\r\r\ne", utf8_codec()), "a\nb\nc\nd\n\ne");
    // U+2028, VT and FF stay inside their line.
    EXPECT_EQ(settings_files::decode_file_text("a\xe2\x80\xa8" "b\x0b" "c\x0c" "d", utf8_codec()),
              "a\u2028b\vc\fd");
    // A CR as the last byte has no next byte to look at and must still end its line.
    EXPECT_EQ(settings_files::decode_file_text("\xe9\r", cp1252_codec()), "\u00e9\n");
}

}  // namespace
}  // namespace settings_files_test
