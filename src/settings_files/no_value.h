#pragma once

#include <string>

namespace settings_files {

// The marker of an argument that was not passed: unlike null and every option value.
struct NoValueType {
    std::string str() const { return "<No Value>"; }
    // The printable form is the text form.
    std::string repr() const { return str(); }
    bool operator==(const NoValueType&) const = default;
};

inline constexpr NoValueType NoValue{};

}  // namespace settings_files
