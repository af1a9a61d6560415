#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

// The system's side of a client library (defined per platform).
namespace speech_output::native_library {

// What reaches the export: a 32-bit int or a pointer to a string.
using RawArgument = std::variant<std::int32_t, const void*>;

// The library's handle, or nullptr with the system's reason in `failure`.
void* open(const std::string& path, std::string& failure);
// The export's address, or nullptr when the library has no export of exactly that name.
void* find_export(void* library, const std::string& name);
// Calls the export with at most max_arguments arguments, for the C convention (cdll) or
// standard call; the two differ only in 32-bit Windows programs.
std::int32_t call(void* address, bool cdll, std::span<const RawArgument> arguments);

inline constexpr std::size_t max_arguments = 3;

}  // namespace speech_output::native_library
