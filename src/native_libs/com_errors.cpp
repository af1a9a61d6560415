/*
 * Builds the COM error, which keeps its HRESULT, if any, apart from the text.
 */
#include "native_libs/com_errors.h"

namespace native_libs {

com_error::com_error(std::string message, std::optional<std::int32_t> hresult)
    : Error(std::move(message)), hresult_(hresult) {}

std::optional<std::int32_t> com_error::hresult() const noexcept {
    return hresult_;
}

}  // namespace native_libs
