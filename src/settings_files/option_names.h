#pragma once

#include <string_view>

namespace settings_files {

// The names LineSettings refuses for an option, and the texts it refuses them with.

inline constexpr const char* no_equals_message = "No '=' characters allowed in options!";
inline constexpr const char* empty_option_message = "Empty options are not allowed!";
// A name holding a line end would split its line and could never be read back.
inline constexpr const char* line_end_message = "Line ends are not allowed in options!";

// Why a name without "=" cannot be an option, or null when it can. Only the space character
// makes a name blank; a tab is a name.
const char* blank_or_split_name_message(std::string_view name);

// Refuses a name as set() does: one holding "=" with an lsSetError; an empty, all-space or
// line-end-holding one with an lsSetError carrying an lsSetError.
void check_option_name(std::string_view name);

}  // namespace settings_files
