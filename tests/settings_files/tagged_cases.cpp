/*
 * Supplies the reference cases for the tagged form in two halves that are joined by case name: the
 * expected values, built in code, and the reference bytes, read from a tab-separated fixture. The
 * values are built once and shared by reference, while the rows are read afresh on each call. A
 * case added to one half needs its partner in the other, because the test that uses them compares
 * their counts.
 */
#include "settings_files/tagged_cases.h"

#include <cmath>
#include <limits>
#include <sstream>


#include "settings_files/test_support.h"

namespace settings_files_test {

using settings_files::Value;

const std::map<std::string, Value>& tagged_golden_values() {
    // A function-local static is built on the first call and lives until the program ends, so
    // callers may keep the reference and iterators into it.
    static const std::map<std::string, Value> values = [] {
        const double inf = std::numeric_limits<double>::infinity();
        const Value one_list = list_of({Value(1)});
        // Integers sit on both sides of the 32-bit edges: 2147483647 is int_max32 and 2147483648
        // is long_past_max32. The text_escapes case passes its length, 7, because a plain C string
        // would stop at the embedded zero after three characters. Several cases expect the same 5,
        // so a row can only be matched by name. The float_nan value is not equal to itself and has
        // to be compared in printed form.
        return std::map<std::string, Value>{
            {"null", Value()},
            {"true", Value(true)},
            {"false", Value(false)},
            {"int_5", Value(5)},
            {"int_minus_7", Value(-7)},
            {"int_min32", Value(-2147483648LL)},
            {"int_max32", Value(2147483647)},
            {"long_past_max32", Value(2147483648LL)},
            {"long_below_min32", Value(-2147483649LL)},
            {"long_max64", Value(std::numeric_limits<std::int64_t>::max())},
            {"long_min64", Value(std::numeric_limits<std::int64_t>::min())},
            {"float_1_5", Value(1.5)},
            {"float_2", Value(2.0)},
            {"float_1e16", Value(1e16)},
            {"float_1e15", Value(1e15)},
            {"float_1e_minus_5", Value(1e-5)},
            {"float_0_0001", Value(0.0001)},
            {"float_minus_zero", Value(-0.0)},
            {"float_inf", Value(inf)},
            {"float_minus_inf", Value(-inf)},
            {"float_nan", Value(std::nan(""))},
            {"float_tenth", Value(0.1)},
            {"float_long_mantissa", Value(1.2345678901234568e17)},
            {"float_googol", Value(1e100)},
            {"float_smallest", Value(5e-324)},
            {"float_largest", Value(1.7976931348623157e308)},
            {"float_1_5e_minus_7", Value(1.5e-7)},
            {"text_plain", Value("off")},
            {"text_empty", Value("")},
            {"text_escapes", Value(std::string("a\\b\0\n\r\x1a", 7))},
            {"text_latin1", Value("\u00e9\u20ac\u00ff\u0080")},
            {"text_astral", Value("\U0001f600")},
            {"list_int_text", list_of({Value(1), Value("a")})},
            {"list_empty", list_of({})},
            {"tuple_pair", tuple_of({Value(1), Value(2)})},
            {"tuple_single", tuple_of({Value(1)})},
            {"tuple_empty", tuple_of({})},
            {"map_one", map_of({{Value("a"), Value(1)}})},
            {"map_empty", map_of({})},
            {"list_nested", list_of({list_of({Value(1)})})},
            {"list_mixed", list_of({Value(true), Value(), Value(1.5)})},
            {"map_nested",
             map_of({{Value("a"), list_of({Value(1), map_of({{Value("b"), tuple_of({Value(2), Value("c")})}})})}})},
            {"list_empty_tuples", list_of({tuple_of({}), tuple_of({})})},
            {"tuple_of_list", tuple_of({list_of({Value(1)})})},
            {"map_tuple_key", map_of({{tuple_of({Value(1), Value(2)}), Value("x")}})},
            {"map_int_key", map_of({{Value(1), Value(2)}})},
            {"list_of_lists", list_of({list_of({}), list_of({})})},
            {"list_latin1_text", list_of({Value("caf\u00e9")})},
            {"recall_text", list_of({Value("ab"), Value("ab")})},
            {"recall_tuple", list_of({tuple_of({Value(1), Value(2)}), tuple_of({Value(1), Value(2)})})},
            {"recall_list", list_of({one_list, one_list})},
            {"quoted_string", Value("ab\nAA")},
            {"long_with_suffix", Value(5)},
            {"long_without_suffix", Value(5)},
            {"trailing_junk_ignored", Value(5)},
        };
    }();
    return values;
}

std::vector<GoldenRow> tagged_golden_rows() {
    std::vector<GoldenRow> rows;
    std::istringstream lines(fixture_bytes("tagged_golden.tsv"));
    std::string line;
    // An empty line would become a row with an empty name and disturb the count that the test
    // compares.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, use, hex;
        std::getline(fields, name, '\t');
        std::getline(fields, use, '\t');
        // The last field runs to the end of the line. A field that is absent leaves its string
        // empty.
        std::getline(fields, hex);
        std::string bytes;
        // Only whole pairs are taken: 4e2e gives the two bytes "N.", and an odd last character,
        // such as a leftover CR, is ignored. Writing i + 1 on the left avoids size() - 1, which
        // would wrap around for an empty field.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            // For e9, stoi gives 233 and the cast keeps that bit pattern in a char. A pair that
            // does not start as a number makes stoi throw.
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        }
        // Any word other than "both" marks a row that only the reader has to handle.
        rows.push_back(GoldenRow{name, use == "both", bytes});
    }
    return rows;
}

}  // namespace settings_files_test
