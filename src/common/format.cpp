/*
 * Formats printf-style arguments into a string, trying a stack buffer first and a string of the
 * exact size when that is too small.
 */
#include "common/format.h"

#include <array>
#include <cstdio>

#include "common/error.h"

namespace common {

std::string format_printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    try {
        std::string text = vformat_printf(format, args);
        va_end(args);
        return text;
    } catch (...) {
        // va_end has to run on the throwing path too, before the failure goes on to the caller.
        va_end(args);
        throw;
    }
}

std::string vformat_printf(const char* format, std::va_list args) {
    // Most messages fit on the stack; a longer one is formatted a second time at its size.
    std::array<char, 256> buffer{};
    std::va_list first_pass;
    // Formatting uses up a va_list, so each pass reads a copy and args stays fresh for the second.
    va_copy(first_pass, args);
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, first_pass);
    va_end(first_pass);
    if (length < 0) {
        throw ValueError(std::string("cannot format message: ") + format);
    }
    const auto size = static_cast<std::size_t>(length);
    // The count leaves out the terminating null: 255 characters fit in the 256-byte buffer, 256 do
    // not.
    if (size < buffer.size()) {
        return std::string(buffer.data(), size);
    }
    std::string text(size, '\0');
    std::va_list second_pass;
    va_copy(second_pass, args);
    // The extra byte is for the null, which lands on the string's own terminator.
    std::vsnprintf(text.data(), size + 1, format, second_pass);
    va_end(second_pass);
    return text;
}

}  // namespace common
