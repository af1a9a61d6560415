#pragma once

#include <cstdarg>
#include <string>

// printf-style format checking. gnu_printf (rather than printf) makes mingw check against
// the C99 conversions its ANSI stdio provides, so %lld and %zu are accepted there too.
#define COMMON_PRINTF_FORMAT(format_index, first_arg_index) \
    __attribute__((format(gnu_printf, format_index, first_arg_index)))

namespace common {

// Formats like std::printf into a string ("Key %s is already registered to a function").
// Throws common::ValueError when the C library rejects the format or an argument.
std::string format_printf(const char* format, ...) COMMON_PRINTF_FORMAT(1, 2);
std::string vformat_printf(const char* format, std::va_list args) COMMON_PRINTF_FORMAT(1, 0);

}  // namespace common
