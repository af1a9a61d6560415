/*
 * Opens, searches and calls DLLs through the Windows loader. The convention is part of a function
 * pointer's type, so call turns the run-time choice into one of two casts that otherwise match.
 */
#include <windows.h>

#include "common/format.h"
#include "common/system_message.h"
#include "common/utf_windows.h"
#include "native_libs/call_with_arguments.h"
#include "native_libs/native_library.h"

namespace native_libs::native_library {
namespace {

// Code 126 gives a text that begins with "[WinError 126]".
std::string system_message(DWORD code) {
    return common::format_printf("[WinError %lu] %s", static_cast<unsigned long>(code),
                                 common::system_message(code).c_str());
}

}  // namespace

void* open(const std::string& path, std::string& failure) {
    // The library's own dependencies are sought first in its folder, in place of the program's.
    HMODULE library = LoadLibraryExW(common::to_wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
        // Read straight after the failed load, since later system calls may overwrite the thread's
        // error code.
        failure = system_message(GetLastError());
    }
    return reinterpret_cast<void*>(library);
}

void* find_export(void* library, const std::string& name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

void close(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

std::int32_t call(void* address, CallingConvention convention, std::span<const RawArgument> arguments) {
    // For an int followed by a pointer, the address is cast to a function taking (std::int32_t,
    // const void*) and returning std::int32_t.
    if (convention == CallingConvention::c_call) {
        return call_with_arguments(
            [address](auto... parameters) {
                return reinterpret_cast<std::int32_t(__cdecl*)(decltype(parameters)...)>(address)(parameters...);
            },
            arguments);
    }
    return call_with_arguments(
        [address](auto... parameters) {
            return reinterpret_cast<std::int32_t(__stdcall*)(decltype(parameters)...)>(address)(parameters...);
        },
        arguments);
}

}  // namespace native_libs::native_library
