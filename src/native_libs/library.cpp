/*
 * Opens a native library and calls its exports by name, turning null answers from the system layer
 * into exceptions.
 */
#include "native_libs/library.h"

#include "common/error.h"
#include "common/repr.h"

namespace native_libs {

void* Library::address_of(std::string_view export_name) const {
    void* address = native_library::find_export(handle_, std::string(export_name));
    if (address == nullptr) {
        throw common::AttributeError("function " + common::repr(export_name) + " not found");
    }
    return address;
}

std::int32_t Library::call(std::string_view export_name, std::span<const RawArgument> arguments) const {
    // The export is looked up again at each call, and a missing one throws before the arguments
    // are looked at.
    return native_library::call(address_of(export_name), convention_, arguments);
}

std::shared_ptr<Library> open_library(const std::string& path, CallingConvention convention) {
    std::string failure;
    void* handle = native_library::open(path, failure);
    if (handle == nullptr) {
        throw common::OSError(failure);
    }
    return std::make_shared<Library>(handle, convention);
}

}  // namespace native_libs
