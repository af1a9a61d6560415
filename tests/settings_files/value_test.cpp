/*
 * Pins down how a Value behaves: the kind a constructor picks, the dates and times it refuses,
 * which values are equal and hash alike, and their text forms. The rules are those of Python: True
 * equals 1 and 1.0, a list has no hash, and None is spelled its way. Map keys follow the same
 * equality, while float_text and OptionMap are checked on their own. The tests share only two
 * constants and may run in any order.
 */
#include "settings_files/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "common/error.h"
#include "settings_files/float_text.h"
#include "settings_files/option_map.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

const Date jan5{2024, 1, 5};
// Has no offset, so it is unequal to 10:00 at offset 0 even though the clock fields agree.
const DateTime jan5_ten{jan5, 10, 0, 0, 0, std::nullopt};

TEST(ValueTest, ConstructorsAreExplicitAndPickTheIntendedKind) {
    static_assert(!std::is_convertible_v<const char*, Value>);
    static_assert(!std::is_convertible_v<bool, Value>);
    static_assert(!std::is_convertible_v<int, Value>);
    static_assert(!std::is_convertible_v<std::string, Value>);

    // C++ prefers turning a const char* into bool over building a std::string from it, so a
    // literal could easily end up as a boolean.
    EXPECT_EQ(Value("off").kind(), Kind::text);
    EXPECT_EQ(Value(true).kind(), Kind::boolean);
    EXPECT_EQ(Value(5).kind(), Kind::integer);
    EXPECT_EQ(Value(5u).kind(), Kind::integer);
    EXPECT_EQ(Value(5L).kind(), Kind::integer);
    EXPECT_EQ(Value(std::int64_t{-5}).as_integer(), -5);
    EXPECT_EQ(Value(1.5).kind(), Kind::real);
    EXPECT_EQ(Value().kind(), Kind::null);
    // 2^64 - 1 does not fit a signed 64-bit integer; it has to be refused, not wrapped round to
    // -1.
    EXPECT_THROW(Value(std::numeric_limits<std::uint64_t>::max()), common::ValueError);
}

TEST(ValueTest, DatesAndTimesThatDoNotExistAreRefused) {
    EXPECT_THROW(Value(Date{2023, 2, 29}), common::ValueError);
    EXPECT_THROW(Value(Date{0, 1, 1}), common::ValueError);
    EXPECT_THROW(Value(DateTime{jan5, 24, 0, 0, 0, std::nullopt}), common::ValueError);
    EXPECT_THROW(Value(DateTime{jan5, 0, 0, 60, 0, std::nullopt}), common::ValueError);
    // Each row puts one field just outside its range; 23:59:59.999999 below is the last time that
    // is accepted.
    for (const TimeOfDay& time : {TimeOfDay{24, 0, 0, 0}, TimeOfDay{0, 60, 0, 0}, TimeOfDay{0, 0, 60, 0},
                                  TimeOfDay{0, 0, 0, 1'000'000}, TimeOfDay{0, 0, 0, -1}}) {
        // The braces matter: as a statement, Value(time) in parentheses would declare a new
        // variable called time and test nothing.
        EXPECT_THROW(Value{time}, common::ValueError) << time_of_day_text(time);
    }
    EXPECT_NO_THROW(Value(TimeOfDay{23, 59, 59, 999'999}));
    EXPECT_NO_THROW(Value(Date{2024, 2, 29}));
}

TEST(ValueTest, AccessorOfAnotherKindIsATypeError) {
    try {
        (void)Value(5).as_text();
        FAIL() << "no failure";
    } catch (const common::TypeError& error) {
        EXPECT_STREQ(error.what(), "expected a str value, got int");
    }
    EXPECT_THROW((void)Value("5").as_integer(), common::TypeError);
    // Accessors go by kind, not by equality: true equals 1, yet it is not handed out as an
    // integer.
    EXPECT_THROW((void)Value(true).as_integer(), common::TypeError);
}

struct EqualityCase {
    const char* what;
    Value left;
    Value right;
    bool equal;
};

TEST(ValueTest, EqualityFollowsTheStoreRules) {
    const DateTime aware_utc{jan5, 10, 0, 0, 0, 0};
    // Offsets count minutes ahead of UTC, so 11:00 at +60 is the same instant as 10:00 at 0.
    const DateTime aware_plus_one{jan5, 11, 0, 0, 0, 60};
    // The large numbers catch a comparison that goes through double: 9007199254740993 is 2^53 + 1
    // and would round to 2^53, and the int64 maximum, 2^63 - 1, would round up to 2^63. Both pairs
    // would then wrongly count as equal.
    const EqualityCase cases[] = {
        {"int and float", Value(1), Value(1.0), true},
        {"int and true", Value(1), Value(true), true},
        {"float and true", Value(1.0), Value(true), true},
        {"zero and false", Value(0), Value(false), true},
        {"text never equals a number", Value("1"), Value(1), false},
        {"text never equals a bool", Value("True"), Value(true), false},
        {"int past double precision", Value(std::int64_t{9007199254740993}), Value(9007199254740992.0), false},
        {"large int exactly a double", Value(std::int64_t{9007199254740992}), Value(9007199254740992.0), true},
        {"int64 max and 2^63", Value(std::numeric_limits<std::int64_t>::max()), Value(9223372036854775808.0), false},
        {"nan is not itself", Value(std::nan("")), Value(std::nan("")), false},
        {"null", Value(), Value(), true},
        {"null and empty text", Value(), Value(""), false},
        {"date and date-time at midnight", Value(jan5), Value(DateTime{.date = jan5}), false},
        {"naive and aware", Value(jan5_ten), Value(aware_utc), false},
        {"aware instants", Value(aware_utc), Value(aware_plus_one), true},
        {"times by their fields", Value(TimeOfDay{7, 32, 0, 5}), Value(TimeOfDay{7, 32, 0, 5}), true},
        {"times a microsecond apart", Value(TimeOfDay{7, 32, 0, 5}), Value(TimeOfDay{7, 32, 0, 6}), false},
        {"time and date-time of one clock", Value(TimeOfDay{10, 0, 0, 0}), Value(jan5_ten), false},
        {"midnight and zero", Value(TimeOfDay{}), Value(0), false},
        {"list and tuple", list_of({Value(1)}), tuple_of({Value(1)}), false},
        {"lists by items", list_of({Value(1), Value("a")}), list_of({Value(1.0), Value("a")}), true},
        {"list order counts", list_of({Value(1), Value(2)}), list_of({Value(2), Value(1)}), false},
        {"maps in any order", map_of({{Value("a"), Value(1)}, {Value("b"), Value(2)}}),
         map_of({{Value("b"), Value(2)}, {Value("a"), Value(1)}}), true},
        {"maps by values", map_of({{Value("a"), Value(1)}}), map_of({{Value("a"), Value(2)}}), false},
        {"map keys 1 and 1.0", map_of({{Value(1), Value("x")}}), map_of({{Value(1.0), Value("x")}}), true},
    };
    for (const EqualityCase& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        EXPECT_EQ(c.right == c.left, c.equal) << c.what;
        // Equal values must share a hash, or a hashed lookup for 1 would miss a key stored as
        // true. Lists and maps are left out because hash() throws for them, even when they are
        // equal.
        const bool hashable = !c.left.is(Kind::list) && !c.left.is(Kind::map);
        if (c.equal && hashable) {
            EXPECT_EQ(c.left.hash(), c.right.hash()) << c.what;
        }
    }
}

TEST(ValueTest, OnlyValuesThatCannotChangeHaveAHash) {
    try {
        (void)list_of({}).hash();
        FAIL() << "no failure";
    } catch (const common::TypeError& error) {
        EXPECT_STREQ(error.what(), "unhashable type: 'list'");
    }
    EXPECT_THROW((void)map_of({}).hash(), common::TypeError);
    // A tuple can be hashed only if its items can, at whatever depth; one list inside is enough to
    // refuse it.
    EXPECT_THROW((void)tuple_of({Value(1), list_of({})}).hash(), common::TypeError);
    EXPECT_NO_THROW((void)tuple_of({Value(1), tuple_of({Value("a")})}).hash());
    EXPECT_THROW(settings_files::Map().set(list_of({}), Value(1)), common::TypeError);
}

TEST(ValueTest, TruthKindNameTextAndPrintableForms) {
    struct FormCase {
        Value value;
        bool truth;
        const char* kind_name;
        const char* str;
        const char* repr;
    };
    // Midnight is true although all its fields are zero, unlike 0 and 0.0. Text is bare in str but
    // quoted inside a container, and a text with an apostrophe gets double quotes. The repr of a
    // time drops zero seconds, and an offset of 60 minutes appears there as 3600 seconds.
    const FormCase cases[] = {
        {Value(), false, "NoneType", "None", "None"},
        {Value(""), false, "str", "", "''"},
        {Value("it's"), true, "str", "it's", "\"it's\""},
        {Value(true), true, "bool", "True", "True"},
        {Value(0), false, "int", "0", "0"},
        {Value(-7), true, "int", "-7", "-7"},
        {Value(0.0), false, "float", "0.0", "0.0"},
        {Value(2.0), true, "float", "2.0", "2.0"},
        {Value(jan5), true, "date", "2024-01-05", "datetime.date(2024, 1, 5)"},
        {Value(DateTime{jan5, 10, 0, 0, 500000, std::nullopt}), true, "datetime", "2024-01-05 10:00:00.500000",
         "datetime.datetime(2024, 1, 5, 10, 0, 0, 500000)"},
        {Value(DateTime{jan5, 10, 0, 0, 0, 60}), true, "datetime", "2024-01-05 10:00:00+01:00",
         "datetime.datetime(2024, 1, 5, 10, 0, tzinfo=datetime.timezone(datetime.timedelta(seconds=3600)))"},
        {Value(TimeOfDay{}), true, "time", "00:00:00", "datetime.time(0, 0)"},
        {Value(TimeOfDay{7, 32, 5, 0}), true, "time", "07:32:05", "datetime.time(7, 32, 5)"},
        {Value(TimeOfDay{7, 32, 0, 999999}), true, "time", "07:32:00.999999", "datetime.time(7, 32, 0, 999999)"},
        {list_of({}), false, "list", "[]", "[]"},
        {list_of({Value(1), Value("a"), Value()}), true, "list", "[1, 'a', None]", "[1, 'a', None]"},
        {tuple_of({Value(1)}), true, "tuple", "(1,)", "(1,)"},
        {tuple_of({Value(1), Value(2)}), true, "tuple", "(1, 2)", "(1, 2)"},
        {map_of({}), false, "dict", "{}", "{}"},
        {map_of({{Value("charge_monitor"), Value("off")}}), true, "dict", "{'charge_monitor': 'off'}",
         "{'charge_monitor': 'off'}"},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(c.value.truth(), c.truth) << c.repr;
        EXPECT_EQ(c.value.kind_name(), c.kind_name) << c.repr;
        EXPECT_EQ(c.value.str(), c.str) << c.repr;
        EXPECT_EQ(c.value.repr(), c.repr);
    }
}

TEST(ValueTest, FloatTextIsTheShortestRoundTripInTheFileForm) {
    // The exponent form starts at 1e16 and below 0.0001, with at least two exponent digits; in
    // between, a whole number keeps its ".0". 123456789012345678.0 needs 17 digits, since fewer
    // would read back as another double.
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5"},
        {2.0, "2.0"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1e100, "1e+100"},
        {1.5e-7, "1.5e-07"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-123.25, "-123.25"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(settings_files::float_text(number), text);
    }
}

TEST(ValueTest, MapsAndOptionMapsKeepTheFirstPlaceOfAKey) {
    settings_files::Map map;
    map.set(Value("a"), Value(1));
    map.set(Value("b"), Value(2));
    map.set(Value("a"), Value(3));
    map.set(Value(true), Value("one"));
    // 1.0 equals the key true, so only the value is replaced: the map stays at three entries, and
    // the third still has true as its key.
    map.set(Value(1.0), Value("still one"));
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.entries()[0].key, Value("a"));
    EXPECT_EQ(map.entries()[0].value, Value(3));
    EXPECT_EQ(map.entries()[2].key, Value(true));
    EXPECT_EQ(*map.find(Value(1)), Value("still one"));
    // Looking up a key that cannot be hashed just finds nothing, whereas set() throws a TypeError
    // for it.
    EXPECT_EQ(map.find(list_of({})), nullptr);

    settings_files::OptionMap options;
    options.set("quit", Value("shift+win+q"));
    options.set("toggle", Value("x"));
    options.set("quit", Value("q"));
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options.begin()->first, "quit");
    EXPECT_EQ(options.begin()->second, Value("q"));
    EXPECT_FALSE(options.contains("Quit"));
}

}  // namespace
}  // namespace settings_files_test
