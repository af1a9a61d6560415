/*
 * Opens a native library and calls its exports by name with checked arguments. open_client_library
 * loads the file and wraps the handle with its calling convention; each call then finds the
 * address, checks the arguments against any types declared earlier, converts them to raw values
 * and makes the native call. Declarations are kept per library object, so two objects for one path
 * do not share them.
 */
#include "speech_output/client_library.h"

#include <filesystem>
#include <map>

#include "common/format.h"
#include "common/repr.h"
#include "common/utf.h"
#include "native_libs/library.h"

namespace speech_output {
namespace {

using native_libs::CallingConvention;

class NativeClientLibrary : public ClientLibrary {
public:
    explicit NativeClientLibrary(native_libs::Library library) : library_(library) {}

    void set_argtypes(std::string_view export_name, std::vector<ArgType> types) override {
        // The address is not used; the lookup is there to throw for a missing export before
        // anything is stored. Declaring again replaces the earlier types.
        library_.address_of(export_name);
        declared_[std::string(export_name)] = std::move(types);
    }

    std::int32_t call(std::string_view export_name, const std::vector<ClientArg>& arguments) override {
        void* address = library_.address_of(export_name);
        const auto declared = declared_.find(std::string(export_name));
        // Null means nothing was declared and skips the checks. A declared empty list is
        // different: under standard call it refuses any argument.
        check_client_arguments(declared != declared_.end() ? &declared->second : nullptr, arguments,
                               library_.convention() == CallingConvention::c_call);
        std::vector<native_libs::RawArgument> raw;
        // The loop must bind by reference: to_raw hands out pointers into the strings, and a copy
        // would be destroyed before the native call reads them.
        for (const ClientArg& argument : arguments) {
            raw.push_back(to_raw(argument));
        }
        return native_libs::native_library::call(address, library_.convention(), raw);
    }

private:
    // The pointers point into `argument`, which outlives the call.
    static native_libs::RawArgument to_raw(const ClientArg& argument) {
        if (const auto* number = std::get_if<std::int32_t>(&argument)) {
            return *number;
        }
        if (const auto* flag = std::get_if<bool>(&argument)) {
            return static_cast<std::int32_t>(*flag ? 1 : 0);
        }
        if (const auto* wide = std::get_if<std::u16string>(&argument)) {
            return static_cast<const void*>(wide->c_str());
        }
        return static_cast<const void*>(std::get<std::string>(argument).c_str());
    }

    native_libs::Library library_;
    std::map<std::string, std::vector<ArgType>> declared_;
};

bool fits(const ClientArg& argument, ArgType type) {
    switch (type) {
    case ArgType::wide_string:
        return std::holds_alternative<std::u16string>(argument);
    case ArgType::byte_string:
        return std::holds_alternative<std::string>(argument);
    case ArgType::int32:
        // A truth value fits because to_raw widens it to a 32-bit 0 or 1.
        return std::holds_alternative<std::int32_t>(argument) || std::holds_alternative<bool>(argument);
    }
    return false;
}

}  // namespace

void check_client_arguments(const std::vector<ArgType>* declared, const std::vector<ClientArg>& arguments, bool cdll) {
    if (declared == nullptr) {
        return;
    }
    if (arguments.size() < declared->size()) {
        throw common::TypeError(common::format_printf("this function takes at least %zu arguments (%zu given)",
                                                      declared->size(), arguments.size()));
    }
    // With two types declared and three arguments given, standard call throws while the C
    // convention lets the third through. In 32-bit standard call the callee removes a fixed number
    // of argument bytes, so a surplus would unbalance the stack.
    if (arguments.size() > declared->size() && !cdll) {
        throw common::TypeError(common::format_printf("this function takes %zu arguments (%zu given)",
                                                      declared->size(), arguments.size()));
    }
    // Runs over the declared types, so surplus C arguments are not type-checked. The size check
    // above keeps the index in range, and the message counts from 1.
    for (std::size_t index = 0; index < declared->size(); ++index) {
        if (!fits(arguments[index], (*declared)[index])) {
            throw common::TypeError(common::format_printf("argument %zu: wrong type", index + 1));
        }
    }
}

std::shared_ptr<ClientLibrary> open_client_library(const std::string& path, bool cdll) {
    std::error_code error;
    // The error_code overload does not throw for a failed query but answers false, so a path that
    // cannot be examined is also reported as not found.
    if (!std::filesystem::exists(common::path_from_utf8(path), error)) {
        throw ClientLibraryNotFoundError("Could not find module " + common::repr(path));
    }
    std::string failure;
    void* handle = native_libs::native_library::open(path, failure);
    if (handle == nullptr) {
        throw ClientLibraryLoadError(failure);
    }
    // The convention is fixed here for every export of the library.
    return std::make_shared<NativeClientLibrary>(
        native_libs::Library(handle, cdll ? CallingConvention::c_call : CallingConvention::standard_call));
}

}  // namespace speech_output
