#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "native_libs/native_library.h"

namespace native_libs {

using native_library::CallingConvention;
using native_library::RawArgument;

// A native library opened for one calling convention, which holds for all its exports. It stays
// loaded until the process ends: addresses taken from it must never dangle.
class Library {
public:
    Library(void* handle, CallingConvention convention) : handle_(handle), convention_(convention) {}

    CallingConvention convention() const { return convention_; }

    // The export of exactly that name (letter case counts); common::AttributeError when the
    // library has none.
    void* address_of(std::string_view export_name) const;

    // Calls the export by the library's convention and answers its 32-bit int result.
    // common::AttributeError for a missing export, common::TypeError for too many arguments.
    std::int32_t call(std::string_view export_name, std::span<const RawArgument> arguments = {}) const;

private:
    void* handle_;
    CallingConvention convention_;
};

// Opens the library at `path` for `convention`; common::OSError with the system's reason when it
// cannot be opened.
std::shared_ptr<Library> open_library(const std::string& path, CallingConvention convention);

}  // namespace native_libs
