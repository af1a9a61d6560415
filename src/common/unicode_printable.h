#pragma once

namespace common {

// Python's str.isprintable() for one code point: false for the categories Cc, Cf, Cs, Co,
// Cn, Zl, Zp and Zs (except the plain space), true otherwise. Values past U+10FFFF are
// not printable.
bool is_printable(char32_t code_point) noexcept;

}  // namespace common
