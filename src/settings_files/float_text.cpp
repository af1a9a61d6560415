/*
 * Writes a double as the shortest text that reads back as the same value, always with a decimal
 * point or an exponent unless it is infinite or not a number. The digits and the exponent are
 * taken from the scientific form and laid out anew.
 */
#include "settings_files/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace settings_files {

std::string float_text(double number) {
    if (std::isnan(number)) {
        return "nan";
    }
    if (std::isinf(number)) {
        return number < 0 ? "-inf" : "inf";
    }
    // Scientific form with the fewest digits that round-trip, e.g. "-1.2345e+17".
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));

    const std::size_t exponent_mark = scientific.find('e');
    // Taken from the text, not by comparing with zero, so negative zero keeps its sign and gives
    // "-0.0".
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (char c : scientific.substr(0, exponent_mark)) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    const int exponent = std::atoi(std::string(scientific.substr(exponent_mark + 1)).c_str());

    std::string text = negative ? "-" : "";
    // 1e15 gives "1000000000000000.0" but 1e16 gives "1e+16"; 0.0001 stays as it is but 0.00001
    // gives "1e-05".
    if (exponent >= -4 && exponent <= 15) {
        const int point = exponent + 1;  // digits before the decimal point
        const int digit_count = static_cast<int>(digits.size());
        // 0.00123 has digits "123" and point -2: two zeros go in after "0.".
        if (point <= 0) {
            text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        } else if (point >= digit_count) {
            // 1500 has digits "15" and point 4: two zeros fill up to the point, giving "1500.0".
            text += digits + std::string(static_cast<std::size_t>(point - digit_count), '0') + ".0";
        } else {
            text += digits.substr(0, static_cast<std::size_t>(point)) + "." +
                    digits.substr(static_cast<std::size_t>(point));
        }
        return text;
    }
    text += digits.substr(0, 1);
    if (digits.size() > 1) {
        text += "." + digits.substr(1);
    }
    const int magnitude = std::abs(exponent);
    text += exponent < 0 ? "e-" : "e+";
    // The exponent has at least two digits.
    if (magnitude < 10) {
        text += '0';
    }
    return text + std::to_string(magnitude);
}

}  // namespace settings_files
