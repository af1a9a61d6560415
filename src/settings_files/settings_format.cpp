/*
 * Options live in a plain vector that set and find scan from the front by name. The list
 * constructor and update both go through set, so names stay unique even when the input repeats
 * one.
 */
#include "settings_files/settings_format.h"

#include <algorithm>

namespace settings_files {

FormatOptions::FormatOptions(std::initializer_list<Entry> options) {
    for (const auto& [name, value] : options) {
        set(name, value);
    }
}

void FormatOptions::set(std::string name, std::any value) {
    const auto found =
        std::find_if(options_.begin(), options_.end(), [&](const Entry& entry) { return entry.first == name; });
    if (found != options_.end()) {
        found->second = std::move(value);
    } else {
        options_.emplace_back(std::move(name), std::move(value));
    }
}

// The pointer leads into the vector, so a later set that adds a new name may leave it dangling.
const std::any* FormatOptions::find(std::string_view name) const noexcept {
    const auto found =
        std::find_if(options_.begin(), options_.end(), [&](const Entry& entry) { return entry.first == name; });
    return found != options_.end() ? &found->second : nullptr;
}

void FormatOptions::update(const FormatOptions& other) {
    for (const auto& [name, value] : other) {
        set(name, value);
    }
}

}  // namespace settings_files
