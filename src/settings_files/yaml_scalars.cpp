/*
 * Decides which kind of value a YAML scalar's text stands for, converts it, and turns scalar
 * values back into text. One set of shape tests serves both directions: reading picks the
 * conversion by kind, and writing asks the same tests whether a text would be taken for something
 * else without quotes. The conversions rely on the shape having been tested first and check range
 * on their own. A text of the right shape with an impossible value, such as an integer beyond 64
 * bits, is therefore an error and does not fall back to text.
 */
#include "settings_files/yaml_scalars.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "common/format.h"
#include "common/repr.h"
#include "settings_files/date_time.h"
#include "settings_files/float_text.h"
#include "settings_files/yaml_format.h"

namespace settings_files {

namespace {

constexpr std::string_view standard_tag_prefix = "tag:yaml.org,2002:";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Bases 2, 8 and 10 take the digits below '0' + base, so base 8 ends at '7'; base 16 also takes
// letters of either case.
bool is_digit_of(char c, int base) {
    if (base == 16) {
        return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    return c >= '0' && c < static_cast<char>('0' + base);
}

int digit_value(char c) {
    if (is_digit(c)) {
        return c - '0';
    }
    // Setting bit 0x20 turns an upper-case letter into its lower-case one: 'F' becomes 'f', and
    // 'f' - 'a' + 10 is 15. The character must already have passed is_digit_of.
    return (c | 0x20) - 'a' + 10;
}

// The text without its sign, and whether the sign was "-".
std::string_view strip_sign(std::string_view text, bool& negative) {
    negative = !text.empty() && text.front() == '-';
    // Takes off one sign at most, so "--5" leaves "-5", which the digit tests then refuse.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    return text;
}

// Digits of `base` and "_" only, with at least one digit.
bool is_digit_run(std::string_view text, int base) {
    // Without this flag "_" or an empty text would pass as a number without digits.
    bool any_digit = false;
    for (char c : text) {
        if (c == '_') {
            continue;
        }
        if (!is_digit_of(c, base)) {
            return false;
        }
        any_digit = true;
    }
    return any_digit;
}

// The base 60 parts after the first: (":" [0-5]?[0-9])+.
bool is_sexagesimal_tail(std::string_view tail) {
    if (tail.empty()) {
        return false;
    }
    while (!tail.empty()) {
        if (tail.front() != ':') {
            return false;
        }
        tail.remove_prefix(1);
        std::size_t digits = 0;
        while (digits < tail.size() && is_digit(tail[digits])) {
            ++digits;
        }
        // One or two digits per part, and two only up to 59: ":5" and ":05" pass, ":60" and ":005"
        // do not.
        if (digits == 0 || digits > 2 || (digits == 2 && tail[0] > '5')) {
            return false;
        }
        tail.remove_prefix(digits);
    }
    return true;
}

// [0-9][0-9_]* at the start of the text; its length, or 0.
std::size_t leading_number_length(std::string_view text, bool first_may_be_zero = true) {
    // The first character must be a digit, so "_1" is no number although "1_" is. Decimal integers
    // also pass false for first_may_be_zero, because a leading 0 marks octal.
    if (text.empty() || !is_digit(text[0]) || (!first_may_be_zero && text[0] == '0')) {
        return 0;
    }
    std::size_t length = 1;
    while (length < text.size() && (is_digit(text[length]) || text[length] == '_')) {
        ++length;
    }
    return length;
}

struct IntegerForm {
    bool negative = false;
    int base = 10;
    std::string_view digits;  // without the sign and base prefix; "_" and ":" included
    bool sexagesimal = false;
};

// Tells whether a text has the shape of an integer and how to read it, without computing the
// value. The digits are a view into the given text, which must outlive the form.
std::optional<IntegerForm> integer_form(std::string_view text) {
    IntegerForm form;
    std::string_view body = strip_sign(text, form.negative);
    if (body.empty()) {
        return std::nullopt;
    }
    // A prefix needs at least one character after it. "0x" alone goes on to the octal branch,
    // fails there on the "x" and ends up as text.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'b' || body[1] == 'x' || body[1] == 'o')) {
        form.base = body[1] == 'b' ? 2 : body[1] == 'x' ? 16 : 8;
        form.digits = body.substr(2);
        return is_digit_run(form.digits, form.base) ? std::optional(form) : std::nullopt;
    }
    if (body == "0") {
        form.digits = body;
        return form;
    }
    // A leading zero means octal: "010" is 8. "08" has a digit that octal lacks, so it is no
    // integer, and without a dot or exponent no real either; it stays text.
    if (body[0] == '0') {
        form.base = 8;
        form.digits = body;
        return is_digit_run(body, 8) ? std::optional(form) : std::nullopt;
    }
    const std::size_t head = leading_number_length(body, false);
    if (head == 0) {
        return std::nullopt;
    }
    form.digits = body;
    if (head == body.size()) {
        return form;
    }
    // Something follows the leading digits, so the rest must be base 60 parts, as in "12:30:00".
    form.sexagesimal = true;
    return is_sexagesimal_tail(body.substr(head)) ? std::optional(form) : std::nullopt;
}

[[noreturn]] void throw_integer_too_big(std::string_view text) {
    throw YamlError(common::format_printf("The integer %s does not fit in 64 bits.", std::string(text).c_str()));
}

Value integer_value(std::string_view text, const IntegerForm& form) {
    // The negative side reaches one further: -9223372036854775808 fits, 9223372036854775808 does
    // not.
    const std::uint64_t limit = form.negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    std::uint64_t part = 0;  // the base 60 part being read
    const auto add_digit = [&](std::uint64_t& number, std::uint64_t base, std::uint64_t digit) {
        // Asks before multiplying whether number * base + digit stays within the limit, so the
        // unsigned arithmetic cannot wrap unnoticed. It also guards a base 60 part, so `limit -
        // digit` does not go below zero when that part is added to the magnitude.
        if (number > (limit - digit) / base) {
            throw_integer_too_big(text);
        }
        number = number * base + digit;
    };
    for (char c : form.digits) {
        if (c == '_') {
            continue;
        }
        // Each colon closes a part. For "12:30:00" the magnitude goes 12, then 12 * 60 + 30 = 750,
        // and after the loop 750 * 60 + 0 = 45000.
        if (c == ':') {
            add_digit(magnitude, 60, part);
            part = 0;
            continue;
        }
        add_digit(form.sexagesimal ? part : magnitude, static_cast<std::uint64_t>(form.base),
                  static_cast<std::uint64_t>(digit_value(c)));
    }
    // The last part has no colon behind it and is added here.
    if (form.sexagesimal) {
        add_digit(magnitude, 60, part);
    }
    if (form.negative) {
        // Two's complement: -2^63 is the one magnitude that has no positive twin.
        return Value(static_cast<std::int64_t>(0 - magnitude));
    }
    return Value(static_cast<std::int64_t>(magnitude));
}

// Infinity may have a sign, not-a-number may not: "-.inf" is a real, "-.nan" stays text.
bool is_special_real(std::string_view text) {
    static constexpr std::array<std::string_view, 9> infinities = {".inf",  ".Inf",  ".INF",  "+.inf", "+.Inf",
                                                                   "+.INF", "-.inf", "-.Inf", "-.INF"};
    for (std::string_view name : infinities) {
        if (text == name) {
            return true;
        }
    }
    return text == ".nan" || text == ".NaN" || text == ".NAN";
}

// [0-9][0-9_]* "." [0-9_]* or "." [0-9_]+ (a digit on either side), then an optional
// exponent; or [0-9][0-9_]* with an exponent; or base 60 with a fraction.
bool is_real(std::string_view text) {
    bool negative = false;
    std::string_view body = strip_sign(text, negative);
    const std::size_t whole = leading_number_length(body);
    std::string_view rest = body.substr(whole);
    // Base 60 is a real only with a dot: "1:30.5" is one, while "1:30" is left to the integers.
    // The fraction may be empty or hold nothing but "_".
    if (whole > 0 && !rest.empty() && rest[0] == ':') {
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos || !is_sexagesimal_tail(rest.substr(0, dot))) {
            return false;
        }
        const std::string_view fraction = rest.substr(dot + 1);
        return fraction.empty() || is_digit_run(fraction, 10) || fraction.find_first_not_of('_') == fraction.npos;
    }
    // Tracks digits on both sides of the dot, so "1." and ".5" pass while "." and "._" do not.
    bool has_digit = whole > 0;
    bool has_dot = false;
    if (!rest.empty() && rest[0] == '.') {
        has_dot = true;
        rest.remove_prefix(1);
        while (!rest.empty() && (is_digit(rest[0]) || rest[0] == '_')) {
            has_digit = has_digit || is_digit(rest[0]);
            rest.remove_prefix(1);
        }
    }
    if (!has_digit) {
        return false;
    }
    if (rest.empty()) {
        // Digits alone are not a real; without an exponent the dot is what makes them one.
        return has_dot;
    }
    if (rest[0] != 'e' && rest[0] != 'E') {
        return false;
    }
    rest.remove_prefix(1);
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        rest.remove_prefix(1);
    }
    // The exponent needs at least one digit and takes no "_": "1e5" is a real, "1e" and "1e1_0"
    // are text.
    return !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos;
}

// `text` is the piece to convert, perhaps one base 60 part; `whole_text` is the scalar as written,
// for the message.
double parse_decimal(std::string_view text, std::string_view whole_text) {
    std::string digits;
    for (char c : text) {
        // from_chars knows no "_". A "+" can only stand in the exponent here, since the leading
        // sign is already gone, and "1e+5" means the same as "1e5".
        if (c != '_' && c != '+') {
            digits += c;
        }
    }
    double number = 0;
    const std::from_chars_result read = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A number beyond the range of double, such as "1e400", is refused instead of becoming
    // infinity.
    if (read.ec != std::errc() || read.ptr != digits.data() + digits.size()) {
        throw YamlError(common::format_printf("The number %s is out of range.", std::string(whole_text).c_str()));
    }
    return number;
}

double real_value(std::string_view text) {
    if (is_special_real(text)) {
        // The last letter tells the two apart: the names of not-a-number end in "n" or "N", those
        // of infinity in "f" or "F".
        if (text.back() == 'n' || text.back() == 'N') {
            return std::nan("");
        }
        return text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    // The sign is set aside and applied to the finished sum: "-1:30.5" is -(1 * 60 + 30.5) =
    // -90.5. Left on the first part, it would give -60 + 30.5 = -29.5.
    bool negative = false;
    const std::string_view body = strip_sign(text, negative);
    const std::size_t colon = body.find(':');
    double magnitude = 0;
    if (colon == std::string_view::npos) {
        magnitude = parse_decimal(body, text);
    } else {
        std::string_view rest = body;
        while (true) {
            const std::size_t next = rest.find(':');
            if (next == std::string_view::npos) {
                magnitude = magnitude * 60 + parse_decimal(rest, text);
                break;
            }
            magnitude = magnitude * 60 + parse_decimal(rest.substr(0, next), text);
            rest.remove_prefix(next + 1);
        }
    }
    return negative ? -magnitude : magnitude;
}

// Reads the fields of a timestamp in one pass; the same pass tells whether a text is one.
class TimestampReader {
public:
    explicit TimestampReader(std::string_view text) : text_(text) {}

    // Checks the shape and the number of digits, not the ranges, so month 13 passes here. The
    // position only moves forward, so a reader serves for one call. has_time is set once a date
    // has been read and has no meaning when the result is empty.
    std::optional<DateTime> read(bool& has_time) {
        DateTime result;
        if (!number(4, 4, result.date.year) || !accept('-')) {
            return std::nullopt;
        }
        const std::size_t month_start = position_;
        if (!number(1, 2, result.date.month) || !accept('-')) {
            return std::nullopt;
        }
        const std::size_t day_start = position_;
        if (!number(1, 2, result.date.day)) {
            return std::nullopt;
        }
        if (at_end()) {
            // A date alone has two-digit months and days.
            has_time = false;
            // The distance from month to day includes the "-", hence 3. "2024-01-05" is a date,
            // "2024-1-5" alone is text, but "2024-1-5 10:00:00" is a timestamp.
            return day_start - month_start == 3 && position_ - day_start == 2 ? std::optional(result) : std::nullopt;
        }
        has_time = true;
        // Between date and time stands either one "T" or "t" or at least one blank.
        if (!accept('T') && !accept('t') && blanks() == 0) {
            return std::nullopt;
        }
        if (!number(1, 2, result.hour) || !accept(':') || !number(2, 2, result.minute) || !accept(':') ||
            !number(2, 2, result.second)) {
            return std::nullopt;
        }
        if (accept('.')) {
            int digits = 0;
            while (!at_end() && is_digit(text_[position_])) {
                // Digits past the sixth are read but dropped, not rounded: ".1234567" gives 123456
                // microseconds.
                if (digits < 6) {
                    result.microsecond = result.microsecond * 10 + (text_[position_] - '0');
                    ++digits;
                }
                ++position_;
            }
            // Fills a short fraction up to six places, so ".5" becomes 500000 and not 5.
            for (; digits < 6; ++digits) {
                result.microsecond *= 10;
            }
        }
        // Blanks may stand before the zone, and also at the end of a time without one.
        blanks();
        if (accept('Z')) {
            result.utc_offset_minutes = 0;
        } else if (!at_end()) {
            const bool negative = text_[position_] == '-';
            if (!accept('-') && !accept('+')) {
                return std::nullopt;
            }
            int hours = 0;
            int minutes = 0;
            // The minutes are needed only after a colon: "+5" and "+5:30" pass, while "+0530"
            // leaves "30" unread and fails the end test below.
            if (!number(1, 2, hours) || (accept(':') && !number(2, 2, minutes))) {
                return std::nullopt;
            }
            // The sign covers hours and minutes together: "-05:30" is -(5 * 60 + 30) = -330.
            result.utc_offset_minutes = (negative ? -1 : 1) * (hours * 60 + minutes);
        }
        return at_end() ? std::optional(result) : std::nullopt;
    }

private:
    bool at_end() const { return position_ == text_.size(); }

    bool accept(char wanted) {
        if (!at_end() && text_[position_] == wanted) {
            ++position_;
            return true;
        }
        return false;
    }

    std::size_t blanks() {
        const std::size_t start = position_;
        while (!at_end() && (text_[position_] == ' ' || text_[position_] == '\t')) {
            ++position_;
        }
        return position_ - start;
    }

    // Takes at most max_digits and leaves further ones for the next step, which then fails on
    // them: in "20245-01-01" the year is 2024 and the "-" is missing. `out` is overwritten even
    // when the result is false.
    bool number(std::size_t min_digits, std::size_t max_digits, int& out) {
        std::size_t digits = 0;
        out = 0;
        while (digits < max_digits && !at_end() && is_digit(text_[position_])) {
            out = out * 10 + (text_[position_] - '0');
            ++position_;
            ++digits;
        }
        return digits >= min_digits;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

bool is_timestamp(std::string_view text) {
    bool has_time = false;
    return TimestampReader(text).read(has_time).has_value();
}

// The text must have passed is_timestamp, since the fields are used without a test. A ValueError
// on the way from fields to Value becomes a YamlError that quotes the text.
Value timestamp_value(std::string_view text) {
    bool has_time = false;
    const std::optional<DateTime> fields = TimestampReader(text).read(has_time);
    try {
        return has_time ? Value(*fields) : Value(fields->date);
    } catch (const common::ValueError& invalid) {
        throw YamlError(common::format_printf("The timestamp %s is not a valid date and time: %s.",
                                              std::string(text).c_str(), invalid.what()));
    }
}

// Empty means "no boolean", which differs from a result of false. Only these spellings count, so
// "yEs" is text.
std::optional<bool> boolean_value(std::string_view text) {
    static constexpr std::array<std::string_view, 9> truths = {"yes",  "Yes", "YES", "true", "True",
                                                               "TRUE", "on",  "On",  "ON"};
    static constexpr std::array<std::string_view, 9> falsehoods = {"no",    "No",  "NO",  "false", "False",
                                                                   "FALSE", "off", "Off", "OFF"};
    for (std::string_view name : truths) {
        if (text == name) {
            return true;
        }
    }
    for (std::string_view name : falsehoods) {
        if (text == name) {
            return false;
        }
    }
    return std::nullopt;
}

// An empty text is null too, so an empty string must be written in quotes to read back as text.
bool is_null(std::string_view text) {
    return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

// The short form messages use: "!!int" for the standard tags.
std::string tag_name(std::string_view tag) {
    if (tag.substr(0, standard_tag_prefix.size()) == standard_tag_prefix) {
        return "!!" + std::string(tag.substr(standard_tag_prefix.size()));
    }
    return std::string(tag);
}

std::string real_text(double number) {
    if (std::isnan(number)) {
        return ".nan";
    }
    if (std::isinf(number)) {
        return number < 0 ? "-.inf" : ".inf";
    }
    std::string text = float_text(number);
    const std::size_t exponent = text.find('e');
    // Turns "1e+16" into "1.0e+16".
    if (exponent != std::string::npos && text.find('.') == std::string::npos) {
        // YAML 1.1 reads a float only with a "."; "1e+16" would be text to such a reader.
        text.insert(exponent, ".0");
    }
    return text;
}

}  // namespace

// No text fits two of these shapes: a base 60 number with a dot is a real and without one an
// integer, and the dashes of a date fit neither. Both resolving and writing go by this answer.
YamlScalarKind plain_scalar_kind(std::string_view text) {
    if (is_null(text)) {
        return YamlScalarKind::null;
    }
    // Tests whether there is a boolean at all, not whether it is true; "no" gets here as well.
    if (boolean_value(text)) {
        return YamlScalarKind::boolean;
    }
    if (integer_form(text)) {
        return YamlScalarKind::integer;
    }
    if (is_special_real(text) || is_real(text)) {
        return YamlScalarKind::real;
    }
    if (is_timestamp(text)) {
        return YamlScalarKind::timestamp;
    }
    return YamlScalarKind::text;
}

// The kind was found by the same functions whose results are dereferenced here, so they hold a
// value.
Value resolve_plain_scalar(std::string_view text) {
    switch (plain_scalar_kind(text)) {
        case YamlScalarKind::null:
            return Value();
        case YamlScalarKind::boolean:
            return Value(*boolean_value(text));
        case YamlScalarKind::integer:
            return integer_value(text, *integer_form(text));
        case YamlScalarKind::real:
            return Value(real_value(text));
        case YamlScalarKind::timestamp:
            return timestamp_value(text);
        case YamlScalarKind::text:
            break;
    }
    return Value(text);
}

Value resolve_tagged_scalar(std::string_view tag, std::string_view text) {
    // yaml-cpp gives a quoted scalar without a tag "!", which is why a quoted "yes" or "12" stays
    // text.
    if (tag == "!") {
        return Value(text);
    }
    // A tag outside the standard prefix gives an empty name, matches none of the kinds below and
    // is refused.
    const std::string_view name =
        tag.substr(0, standard_tag_prefix.size()) == standard_tag_prefix ? tag.substr(standard_tag_prefix.size()) : "";
    if (name == "str") {
        return Value(text);
    }
    std::optional<YamlScalarKind> wanted;
    if (name == "null") {
        wanted = YamlScalarKind::null;
    } else if (name == "bool") {
        wanted = YamlScalarKind::boolean;
    } else if (name == "int") {
        wanted = YamlScalarKind::integer;
    } else if (name == "float") {
        wanted = YamlScalarKind::real;
    } else if (name == "timestamp") {
        wanted = YamlScalarKind::timestamp;
    } else {
        throw YamlError(common::format_printf("The YAML tag %s names a kind of value that settings do not hold.",
                                              tag_name(tag).c_str()));
    }
    // A tag does not force a conversion: the text must already have the shape of the wanted kind,
    // so "!!int 3.5" is an error and not 3.
    const YamlScalarKind kind = plain_scalar_kind(text);
    if (kind == *wanted) {
        return resolve_plain_scalar(text);
    }
    // The one exception: "!!float 3" has the shape of an integer and becomes 3.0.
    if (*wanted == YamlScalarKind::real && kind == YamlScalarKind::integer) {
        return Value(static_cast<double>(resolve_plain_scalar(text).as_integer()));
    }
    throw YamlError(
        common::format_printf("The scalar %s is not a valid %s.", common::repr(text).c_str(), tag_name(tag).c_str()));
}

// The inverse of resolve_plain_scalar for scalars other than texts. A text falls to the default
// branch and throws like a list or map, so the caller has to write texts on its own.
std::string plain_scalar_text(const Value& scalar) {
    switch (scalar.kind()) {
        case Kind::null:
            return "null";
        case Kind::boolean:
            return scalar.as_bool() ? "true" : "false";
        case Kind::integer:
            return std::to_string(scalar.as_integer());
        case Kind::real:
            return real_text(scalar.as_real());
        case Kind::date:
            return date_text(scalar.as_date());
        case Kind::date_time:
            return date_time_text(scalar.as_date_time());
        case Kind::time_of_day:
            // Plain, "12:30:00" reads back as a base 60 integer; quoted, as a text.
            throw YamlError(common::format_printf(
                "YAML has no time of day: %s cannot be written so that it reads back.", scalar.repr().c_str()));
        default:
            throw YamlError(
                common::format_printf("A %s is not a YAML scalar.", std::string(scalar.kind_name()).c_str()));
    }
}

// True when the text, written without quotes, reads back as the same text. The first test also
// turns away the empty text, which counts as null, so front() and back() below have a character to
// look at.
bool can_write_text_plain(std::string_view text) {
    if (plain_scalar_kind(text) != YamlScalarKind::text) {
        return false;
    }
    // Booleans to other YAML 1.1 readers, and the merge and value keys.
    static constexpr std::array<std::string_view, 6> reserved = {"y", "Y", "n", "N", "<<", "="};
    for (std::string_view word : reserved) {
        if (text == word) {
            return false;
        }
    }
    // These characters start other YAML syntax at the head of a scalar, and "..." ends a document.
    // A space at the end would be lost, and a ":" there would make the text a key.
    if (std::string_view(" \t-?:,[]{}#&*!|>'\"%@`").find(text.front()) != std::string_view::npos ||
        text.substr(0, 3) == "..." || text.back() == ' ' || text.back() == ':') {
        return false;
    }
    // Inside a text, ":" and "#" matter only next to a space: "a:b" and "a#b" stay plain, "a: b"
    // and "a #b" do not. Commas and brackets are refused anywhere, since they would end a plain
    // scalar within a "[...]" or "{...}" collection.
    if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos ||
        text.find_first_of(",[]{}") != std::string_view::npos) {
        return false;
    }
    // Printable ASCII only: other characters are written as escapes, in double quotes.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace settings_files
