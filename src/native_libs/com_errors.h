#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/error.h"

namespace native_libs {

// Every failed COM call, activation included. One made from an HRESULT reads like
// "(-2147221005, 'Invalid class string', None, None)"; load_com's own carries only its text.
class com_error : public common::Error {
public:
    explicit com_error(std::string message, std::optional<std::int32_t> hresult = std::nullopt);

    std::optional<std::int32_t> hresult() const noexcept;

private:
    std::optional<std::int32_t> hresult_;
};

// An activated object that gives no type information, so no interface can be known from it.
class ComTypeError : public common::TypeError {
public:
    using TypeError::TypeError;
};

}  // namespace native_libs
