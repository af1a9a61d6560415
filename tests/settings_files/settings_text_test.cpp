/*
 * Takes options along the whole path between file bytes and memory: decoding to text, parsing into
 * an OptionMap, rendering, and encoding for a platform. The rendered text keeps plain LF; the
 * TextFileFormat given to the encoder decides the code page and line end of the bytes. Parsed maps
 * are flattened by listed, in iteration order, so a wrong order or kind fails a test just as a
 * wrong value does.
 */
#include "settings_files/settings_text.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "settings_files/file_text.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

std::vector<std::pair<std::string, std::string>> listed(const OptionMap& options) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [name, value] : options) {
        entries.emplace_back(name, std::string(value.kind_name()) + " " + value.repr());
    }
    return entries;
}

TEST(SettingsTextTest, LinesAreReadByTheFileRules) {
    // A line counts as an option when it has an equals sign and its first visible character is not
    // #. The name ends at the first equals sign, so the tab line gives the value x=y. The final
    // line counts without a line end.
    const std::string text =
        "# Configuration for App v. 1\n"
        "   # an indented comment=with equals\n"
        "a stray line\n"
        "\n"
        " spaced name = spaced value \n"
        "charge_monitor=off\n"
        "tab\tname=x=y\n"
        "(ls_nl)=literal name\n"
        "quit=first\n"
        "=empty name\n"
        "number=I5(ls_nl).\n"
        "quit=second\n"
        "last=no line end";
    // Spaces survive in names and at the start of a value, but not at the end of the line. The
    // repeated quit keeps its first position and takes its second value. The marker (ls_nl) stays
    // literal in a name; in the number value it stands for a line feed, which makes I5 readable as
    // an int.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {" spaced name ", "str ' spaced value'"},
        {"charge_monitor", "str 'off'"},
        {"tab\tname", "str 'x=y'"},
        {"(ls_nl)", "str 'literal name'"},
        {"quit", "str 'second'"},
        {"", "str 'empty name'"},
        {"number", "int 5"},
        {"last", "str 'no line end'"},
    };
    EXPECT_EQ(listed(settings_files::parse_settings_text(text)), expected);
}

TEST(SettingsTextTest, FileWithMixedLineEndsReadsLikeOneWithLfOnly) {
    const std::string text = settings_files::decode_file_text(
        fixture_bytes("mixed_line_ends.ini"), settings_files::utf8_codec());
    // A CR left over from CR LF would show up inside 'one', and a lone CR not taken as a line end
    // would merge lone_cr and lf into one entry.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"crlf", "str 'one'"},
        {"lone_cr", "str 'two'"},
        {"lf", "str 'three'"},
        {"list", "list [1, 'a']"},
    };
    EXPECT_EQ(listed(settings_files::parse_settings_text(text)), expected);
}

// The same options, byte for byte, as Linux writes them and as Windows with code page 1252
// writes them.
TEST(SettingsTextTest, BytesUnderBothProfiles) {
    OptionMap options;
    options.set("charge_monitor", Value("off"));
    options.set("name", Value("caf\u00e9"));
    options.set("list", list_of({Value("caf\u00e9"), Value(true)}));
    options.set("lines", Value("a\nb"));
    const std::string text = settings_files::render_settings_text("# Configuration", "# note", options);

    const settings_files::TextFileFormat linux_format{&settings_files::utf8_codec(), "\n"};
    // The list becomes one line because its inner line feeds are written as (ls_nl), as is the one
    // inside a plain text. In UTF-8 the accented letter takes two bytes, c3 a9.
    EXPECT_EQ(settings_files::encode_file_text(text, linux_format),
              "# Configuration\n# note\ncharge_monitor=off\nname=caf\xc3\xa9\n"
              "list=(lp0(ls_nl)Vcaf\xc3\xa9(ls_nl)p1(ls_nl)aI01(ls_nl)a.\nlines=a(ls_nl)b\n");

    const settings_files::TextFileFormat windows_format{&settings_files::cp1252_codec(), "\r\n"};
    const std::string windows_bytes = settings_files::encode_file_text(text, windows_format);
    // Only the accented letter, now the single byte e9, and the real line ends differ from the
    // Linux bytes; the (ls_nl) markers stay the same.
    EXPECT_EQ(windows_bytes,
              "# Configuration\r\n# note\r\ncharge_monitor=off\r\nname=caf\xe9\r\n"
              "list=(lp0(ls_nl)Vcaf\xe9(ls_nl)p1(ls_nl)aI01(ls_nl)a.\r\nlines=a(ls_nl)b\r\n");

    const OptionMap read_back = settings_files::parse_settings_text(
        settings_files::decode_file_text(windows_bytes, settings_files::cp1252_codec()));
    EXPECT_EQ(listed(read_back), listed(options));
}

TEST(SettingsTextTest, AnOptionNameWithALineEndIsNeverWritten) {
    // Names have no marker form, since (ls_nl) in a name is read literally, so a line end there
    // would split the entry in two on the next read. CR is refused too because it ends a line by
    // itself.
    for (const char* name : {"a\nb", "a\rb"}) {
        OptionMap options;
        options.set(name, Value("x"));
        EXPECT_THROW(settings_files::render_settings_text("# Configuration", std::nullopt, options),
                     common::ValueError);
    }
}

}  // namespace
}  // namespace settings_files_test
