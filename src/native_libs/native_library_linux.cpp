/*
 * Opens, searches and calls shared libraries through the dynamic loader. A call casts the address
 * to a function type built from the kinds of its arguments, so those must match the export's real
 * signature.
 */
#include <dlfcn.h>

#include "native_libs/call_with_arguments.h"
#include "native_libs/native_library.h"

namespace native_libs::native_library {

void* open(const std::string& path, std::string& failure) {
    // RTLD_NOW resolves undefined symbols during the load, so a missing one is reported here.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        failure = reason != nullptr ? reason : path + ": cannot be loaded";
    }
    return library;
}

void* find_export(void* library, const std::string& name) {
    return dlsym(library, name.c_str());
}

void close(void* library) {
    dlclose(library);
}

// One calling convention here: the C one.
std::int32_t call(void* address, CallingConvention, std::span<const RawArgument> arguments) {
    return call_with_arguments(
        [address](auto... parameters) {
            return reinterpret_cast<std::int32_t (*)(decltype(parameters)...)>(address)(parameters...);
        },
        arguments);
}

}  // namespace native_libs::native_library
