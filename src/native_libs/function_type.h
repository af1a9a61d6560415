#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "native_libs/native_library.h"

namespace native_libs {

using native_library::CallingConvention;
using native_library::RawArgument;

// The parameters a foreign function type can name.
enum class ParameterType { int32, pointer };

// A foreign function's prototype: these parameters, a 32-bit int result, one calling convention.
class FunctionType {
public:
    // common::TypeError for more than native_library::max_arguments parameters.
    FunctionType(CallingConvention convention, std::vector<ParameterType> parameters);

    CallingConvention convention() const { return convention_; }
    const std::vector<ParameterType>& parameters() const { return parameters_; }

    // Calls the function at `address` as this type. common::TypeError, before the function is
    // reached, when the arguments differ from the parameters in number or kind.
    std::int32_t call(void* address, std::span<const RawArgument> arguments) const;

private:
    CallingConvention convention_;
    std::vector<ParameterType> parameters_;
};

// Makes function types for one calling convention: a platform's `functype`.
class FunctionTypeFactory {
public:
    explicit FunctionTypeFactory(CallingConvention convention) : convention_(convention) {}

    CallingConvention convention() const { return convention_; }

    FunctionType operator()(std::vector<ParameterType> parameters) const {
        return FunctionType(convention_, std::move(parameters));
    }

private:
    CallingConvention convention_;
};

}  // namespace native_libs
