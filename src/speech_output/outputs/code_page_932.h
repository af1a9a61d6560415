#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text for readers that take code page 932 (Shift JIS with Microsoft's extensions).
namespace speech_output::outputs {

// The UTF-8 `utf8` in code page 932, exact mappings only: every character without a code of its
// own (é, ¥, anything outside the Basic Multilingual Plane; malformed UTF-8 counts as U+FFFD)
// becomes one '?', never a look-alike. The characters themselves never make it fail; on Linux
// common::OSError when glibc has no CP932 converter.
std::string to_code_page_932(std::string_view utf8);

// Per platform: the code of one character of the Basic Multilingual Plane when the code page has
// one that reads back as the same character, else nothing.
std::optional<std::string> exact_code_page_932(char16_t character);

}  // namespace speech_output::outputs
