/*
 * Checks the text format chosen on Windows, the system codec against the portable 1252 table, and
 * the bytes a store writes. The expected codec name follows the machine's ANSI code page. Tests
 * with bytes fixed for code page 1252 skip themselves under any other one, because their
 * expectations would not hold there.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "settings_files/file_text.h"
#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

TEST(WindowsFilesTest, SettingsFilesUseTheAnsiCodePageWithCrLf) {
    const settings_files::TextFileFormat format = settings_files::system_text_format();
    EXPECT_EQ(format.line_end, "\r\n");
    const UINT code_page = GetACP();
    // Code page 1252 gives "cp1252", but the UTF-8 code page goes by "utf-8" and not by its
    // number.
    EXPECT_EQ(format.codec->name(), code_page == CP_UTF8 ? std::string("utf-8") : "cp" + std::to_string(code_page));
}

// The portable table that Linux tests use must agree with the system's own code page 1252.
TEST(WindowsFilesTest, SystemCodePage1252AgreesWithThePortableTable) {
    if (GetACP() != 1252) {
        GTEST_SKIP() << "the ANSI code page here is " << GetACP() << ", not 1252";
    }
    const settings_files::TextCodec& system = *settings_files::system_text_format().codec;
    // Each byte except zero is checked both ways: both codecs must decode it to the same text, and
    // the system codec must turn that text back into the same byte.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::string text = settings_files::cp1252_codec().decode(one);
        EXPECT_EQ(system.decode(one), text) << "byte " << byte;
        EXPECT_EQ(system.encode(text), one) << "byte " << byte;
    }
    // Neither character exists in code page 1252. Windows conversion can substitute a look-alike,
    // such as a plain a for U+0101, which would silently change a saved value, so the codec has to
    // throw.
    EXPECT_THROW(system.encode("\u0101"), common::ValueError);
    EXPECT_THROW(system.encode("\u2260"), common::ValueError) << "no best-fit character";
}

TEST(WindowsFilesTest, AStoreWritesTheCodePageBytes) {
    if (GetACP() != 1252) {
        GTEST_SKIP() << "the ANSI code page here is " << GetACP() << ", not 1252";
    }
    test_support::TemporaryFolder folder;
    const std::string path = folder.file("opts.ini");
    settings_files::LineSettings store(path);
    // The euro sign is byte 80 in code page 1252 but has no place in Latin-1, so this value tells
    // the two apart.
    EXPECT_TRUE(store.setsave("name", settings_files::Value("caf\u00e9 \u20ac")));
    EXPECT_EQ(test_support::read_bytes(path), "# Configuration\r\nname=caf\xe9 \x80\r\n");
    EXPECT_EQ(settings_files::LineSettings(path).get("name"), settings_files::Value("caf\u00e9 \u20ac"));
}

}  // namespace
}  // namespace settings_files_test
