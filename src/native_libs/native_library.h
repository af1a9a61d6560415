#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "common/format.h"

// The system's side of a native library: the one place that opens shared libraries, finds their
// exports and calls them (defined per platform).
namespace native_libs::native_library {

// Who removes the arguments after a call: the caller (the C convention) or the function
// (standard call). The two differ only in 32-bit Windows programs.
enum class CallingConvention { c_call, standard_call };

// What reaches the export: a 32-bit int or a pointer.
using RawArgument = std::variant<std::int32_t, const void*>;

// Opens the library at `path`; on Linux a bare file name is sought by the dynamic loader's rules.
// Its handle, or nullptr with the system's reason in `failure`.
void* open(const std::string& path, std::string& failure);
// The export's address, or nullptr when the library has no export of exactly that name.
void* find_export(void* library, const std::string& name);
// Gives back a handle from open, for a library that turned out to be of no use.
void close(void* library);
// Calls the export with at most max_arguments arguments and reads its result as a 32-bit int.
// common::TypeError, before the export is reached, for more arguments than that.
std::int32_t call(void* address, CallingConvention convention, std::span<const RawArgument> arguments);

inline constexpr std::size_t max_arguments = 3;

// Points `function` at the export `name` of `library`, opened from `library_file`. A library
// without that export is an Error "LIBRARY has no export NAME".
template <typename Error, typename Function>
void resolve_export(void* library, const char* library_file, const char* name, Function& function) {
    void* address = find_export(library, name);
    if (address == nullptr) {
        throw Error(common::format_printf("%s has no export %s", library_file, name));
    }
    function = reinterpret_cast<Function>(address);
}

}  // namespace native_libs::native_library
