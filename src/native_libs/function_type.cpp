/*
 * Checks a foreign call against its declared parameters before making it. The constructor limits
 * how many parameters a type may have; call compares the number first and then each kind, so the
 * address is reached only with matching arguments.
 */
#include "native_libs/function_type.h"

#include <variant>

#include "common/error.h"
#include "common/format.h"

namespace native_libs {
namespace {

// A RawArgument holds one of two kinds, so a type other than int32 is tested as a pointer.
bool fits(const RawArgument& argument, ParameterType type) {
    return type == ParameterType::int32 ? std::holds_alternative<std::int32_t>(argument)
                                        : std::holds_alternative<const void*>(argument);
}

}  // namespace

FunctionType::FunctionType(CallingConvention convention, std::vector<ParameterType> parameters)
    : convention_(convention), parameters_(std::move(parameters)) {
    if (parameters_.size() > native_library::max_arguments) {
        throw common::TypeError(common::format_printf("A function type takes at most %zu parameters here",
                                                      native_library::max_arguments));
    }
}

std::int32_t FunctionType::call(void* address, std::span<const RawArgument> arguments) const {
    if (arguments.size() != parameters_.size()) {
        throw common::TypeError(common::format_printf("this function takes %zu arguments (%zu given)",
                                                      parameters_.size(), arguments.size()));
    }
    for (std::size_t index = 0; index < parameters_.size(); ++index) {
        if (!fits(arguments[index], parameters_[index])) {
            // The message counts from 1: a mismatch at index 0 reads "argument 1: wrong type".
            throw common::TypeError(common::format_printf("argument %zu: wrong type", index + 1));
        }
    }
    return native_library::call(address, convention_, arguments);
}

}  // namespace native_libs
