#pragma once

#include <cstdint>
#include <span>

#include "common/error.h"
#include "native_libs/native_library.h"

namespace native_libs::native_library {

// Turns the run-time list of arguments into a call with that many typed parameters:
// `typed_call(params...)` receives each as std::int32_t or const void*, in order. This makes
// the fixed table of signatures (every mix of up to max_arguments ints and pointers) at
// compile time.
template <typename TypedCall, typename... Done>
std::int32_t call_with_arguments(const TypedCall& typed_call, std::span<const RawArgument> rest, Done... done) {
    if (rest.empty()) {
        return typed_call(done...);
    }
    if constexpr (sizeof...(Done) < max_arguments) {
        const std::span<const RawArgument> after = rest.subspan(1);
        if (const auto* number = std::get_if<std::int32_t>(&rest.front())) {
            return call_with_arguments(typed_call, after, done..., *number);
        }
        return call_with_arguments(typed_call, after, done..., std::get<const void*>(rest.front()));
    } else {
        throw common::TypeError("A native library export takes at most 3 arguments here");
    }
}

}  // namespace native_libs::native_library
