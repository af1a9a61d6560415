/*
 * Checks the text of one value on an option line in both directions: value_line_text writes it and
 * decode_value_part reads it. Most text is written as it stands and dates as timestamps; other
 * kinds, and text that would be misread, take a tagged form that ends in a dot and has (ls_nl) for
 * each line end.
 */
#include "settings_files/value_codec.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/error.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

struct LineCase {
    Value value;
    std::string line_text;
    // Differs from `value` only for dates and times: a Date returns as a DateTime at midnight, and
    // 10:00:00.5 at +60 minutes returns as 10:00:00 without an offset.
    Value read_back;
};

// What each kind of value writes behind "name=" and what that reads back as.
TEST(ValueCodecTest, EachKindWritesItsLineAndReadsBack) {
    const Date jan5{2024, 1, 5};
    const DateTime jan5_midnight{jan5};
    const DateTime jan5_ten{jan5, 10, 0, 0, 0, std::nullopt};
    // An integer past 32 bits changes tag: -2147483648 is still I, 2147483648 becomes L with a
    // closing L. The p numbers run on through nested values, so in [[1]] the outer list has p0 and
    // the inner one p1. The text N stays plain, as null is N with a dot.
    const LineCase cases[] = {
        {Value("off"), "off", Value("off")},
        {Value("shift+win+c"), "shift+win+c", Value("shift+win+c")},
        {Value(""), "", Value("")},
        {Value("  lead"), "  lead", Value("  lead")},
        {Value("caf\u00e9"), "caf\u00e9", Value("caf\u00e9")},
        {Value("a=b"), "a=b", Value("a=b")},
        {Value("a\nb"), "a(ls_nl)b", Value("a\nb")},
        {Value("N"), "N", Value("N")},
        {Value(true), "I01(ls_nl).", Value(true)},
        {Value(false), "I00(ls_nl).", Value(false)},
        {Value(5), "I5(ls_nl).", Value(5)},
        {Value(-7), "I-7(ls_nl).", Value(-7)},
        {Value(-2147483648LL), "I-2147483648(ls_nl).", Value(-2147483648LL)},
        {Value(2147483648LL), "L2147483648L(ls_nl).", Value(2147483648LL)},
        {Value(1.5), "F1.5(ls_nl).", Value(1.5)},
        {Value(2.0), "F2.0(ls_nl).", Value(2.0)},
        {Value(1e16), "F1e+16(ls_nl).", Value(1e16)},
        {Value(std::numeric_limits<double>::infinity()), "Finf(ls_nl).",
         Value(std::numeric_limits<double>::infinity())},
        {Value(), "N.", Value()},
        {Value(DateTime{jan5, 10, 0, 0, 500000, 60}), "2024-01-05T10:00:00Z", Value(jan5_ten)},
        {Value(jan5), "2024-01-05T00:00:00Z", Value(jan5_midnight)},
        {Value(Date{999, 1, 5}), "0999-01-05T00:00:00Z", Value(DateTime{.date = Date{999, 1, 5}})},
        {list_of({Value(1), Value("a")}), "(lp0(ls_nl)I1(ls_nl)aVa(ls_nl)p1(ls_nl)a.", list_of({Value(1), Value("a")})},
        {list_of({}), "(lp0(ls_nl).", list_of({})},
        {tuple_of({Value(1), Value(2)}), "(I1(ls_nl)I2(ls_nl)tp0(ls_nl).", tuple_of({Value(1), Value(2)})},
        {tuple_of({Value(1)}), "(I1(ls_nl)tp0(ls_nl).", tuple_of({Value(1)})},
        {tuple_of({}), "(t.", tuple_of({})},
        {map_of({{Value("a"), Value(1)}}), "(dp0(ls_nl)Va(ls_nl)p1(ls_nl)I1(ls_nl)s.", map_of({{Value("a"), Value(1)}})},
        {map_of({}), "(dp0(ls_nl).", map_of({})},
        {list_of({list_of({Value(1)})}), "(lp0(ls_nl)(lp1(ls_nl)I1(ls_nl)aa.", list_of({list_of({Value(1)})})},
        {list_of({Value(true), Value(), Value(1.5)}), "(lp0(ls_nl)I01(ls_nl)aNaF1.5(ls_nl)a.",
         list_of({Value(true), Value(), Value(1.5)})},
        {list_of({Value("caf\u00e9")}), "(lp0(ls_nl)Vcaf\u00e9(ls_nl)p1(ls_nl)a.", list_of({Value("caf\u00e9")})},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(settings_files::value_line_text(c.value), c.line_text) << c.value.repr();
        // A plain == would take Value(1) for Value(true), so it could not tell a misread I01 from
        // I1.
        EXPECT_EQ(shown(settings_files::decode_value_part(c.line_text + "\n")), shown(c.read_back)) << c.line_text;
    }
}

// Texts whose plain line would read back as something else go in the tagged form.
TEST(ValueCodecTest, TextsThatWouldNotReadBackAreWrittenTagged) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\rb", "Va\\u000db(ls_nl)p0(ls_nl)."},
        {"N. Smith", "VN. Smith(ls_nl)p0(ls_nl)."},
        {"trailing ", "Vtrailing (ls_nl)p0(ls_nl)."},
        {"ends in a line end\n", "Vends in a line end\\u000a(ls_nl)p0(ls_nl)."},
        {"2024-01-05T10:00:00Z", "V2024-01-05T10:00:00Z(ls_nl)p0(ls_nl)."},
        {"x(ls_nl)y", "Vx\\u0028ls_nl)y(ls_nl)p0(ls_nl)."},
        {"I5\n.", "VI5\\u000a.(ls_nl)p0(ls_nl)."},
        {"(t.", "V(t.(ls_nl)p0(ls_nl)."},
        {"caf\u00e9 \u20ac\r", "Vcaf\u00e9 \\u20ac\\u000d(ls_nl)p0(ls_nl)."},
    };
    for (const auto& [text, line_text] : cases) {
        EXPECT_EQ(settings_files::value_line_text(Value(text)), line_text);
        EXPECT_EQ(shown(settings_files::decode_value_part(line_text + "\n")), shown(Value(text))) << line_text;
    }
}

TEST(ValueCodecTest, ReadingTrimsTheEndAndAcceptsOnlyRealDates) {
    const DateTime jan5_ten{Date{2024, 1, 5}, 10, 0, 0, 0, std::nullopt};
    // The end is trimmed of Unicode blanks too, and before the date check. A timestamp needs
    // full-width fields, capital T and Z, and a day and time that exist; 2023-02-29 or second 60
    // is no error but stays text.
    const std::pair<std::string, Value> cases[] = {
        {"off   \t\n", Value("off")},
        {"off\u2028\u3000\n", Value("off")},
        {"off", Value("off")},
        {"I1(ls_nl).\n", Value(1)},
        {"I01(ls_nl).\n", Value(true)},
        {"N. Smith\n", Value()},
        {"2024-01-05T10:00:00Z  \n", Value(jan5_ten)},
        {"0000-01-05T10:00:00Z\n", Value("0000-01-05T10:00:00Z")},
        {"2023-02-29T00:00:00Z\n", Value("2023-02-29T00:00:00Z")},
        {"2024-01-05T10:00:60Z\n", Value("2024-01-05T10:00:60Z")},
        {"2024-01-05T24:00:00Z\n", Value("2024-01-05T24:00:00Z")},
        {"2024-1-05T10:00:00Z\n", Value("2024-1-05T10:00:00Z")},
        {"2024-01-05t10:00:00z\n", Value("2024-01-05t10:00:00z")},
        {"2024-01-05T10:00:00\n", Value("2024-01-05T10:00:00")},
    };
    for (const auto& [value_part, expected] : cases) {
        EXPECT_EQ(shown(settings_files::decode_value_part(value_part)), shown(expected)) << value_part;
    }
}

TEST(ValueCodecTest, TextThatIsNotUtf8CannotBeWrittenTagged) {
    // The list forces the tagged form, which may have to escape a character by its code point. The
    // byte 0xff occurs in no UTF-8 text and so has none.
    EXPECT_THROW(settings_files::value_line_text(list_of({Value("\xff")})), common::ValueError);
    EXPECT_EQ(settings_files::str_(Value(5)), "5");
    EXPECT_EQ(settings_files::str_(Value("off")), "off");
}

}  // namespace
}  // namespace settings_files_test
