#include "settings_files/pending_names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace settings_files {

namespace {

// A number as a name holds it: decimal digits only, no sign, no more than fit.
std::optional<unsigned long> whole_number(std::string_view text) {
    unsigned long number = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

// The tail of a temporary file's name: hex digits only, at least one (older saves wrote the
// decimal number of a try there).
bool hex_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char character) {
        return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
    });
}

}  // namespace

std::string temporary_stem(std::string_view target_name) {
    return "." + std::string(target_name) + ".tmp";
}

std::string temporary_name(std::string_view target_name, unsigned long process, std::uint64_t unique) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(unique));
    return temporary_stem(target_name) + std::to_string(process) + "-" + digits;
}

std::optional<unsigned long> temporary_writer(std::string_view entry, std::string_view target_name) {
    const std::string stem = temporary_stem(target_name);
    if (entry.substr(0, stem.size()) != stem) {
        return std::nullopt;
    }
    const std::string_view rest = entry.substr(stem.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !hex_digits(rest.substr(dash + 1))) {
        return std::nullopt;
    }
    return whole_number(rest.substr(0, dash));
}

std::string kept_copy_name(std::string_view target_name) {
    return "." + std::string(target_name) + ".kept";
}

}  // namespace settings_files
