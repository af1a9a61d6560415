/*
 * Decides which option names are refused, testing for "=" first and then for blank names and line
 * ends, and throws the matching error.
 */
#include "settings_files/option_names.h"

#include <algorithm>
#include <exception>

#include "settings_files/ls_errors.h"

namespace settings_files {

const char* blank_or_split_name_message(std::string_view name) {
    // Also true of an empty name, which holds no character at all.
    if (name.find_first_not_of(' ') == std::string_view::npos) {
        return empty_option_message;
    }
    // A plain scan: find_first_of would search its two characters once per character here.
    if (std::any_of(name.begin(), name.end(), [](char c) { return c == '\r' || c == '\n'; })) {
        return line_end_message;
    }
    return nullptr;
}

void check_option_name(std::string_view name) {
    if (name.find('=') != std::string_view::npos) {
        throw lsSetError(no_equals_message);
    }
    if (const char* refusal = blank_or_split_name_message(name)) {
        // Thrown and caught at once so that current_exception() has an error for the outer one to
        // carry.
        try {
            throw lsSetError(refusal);
        } catch (...) {
            throw lsSetError(common::wrap_cause, std::current_exception());
        }
    }
}

}  // namespace settings_files
