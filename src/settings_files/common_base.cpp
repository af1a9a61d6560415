#include "settings_files/common_base.h"

#include <system_error>

#include "common/utf.h"

namespace settings_files {

namespace {

bool names_something(const std::string& name) {
    std::error_code cannot_examine;
    return !name.empty() && std::filesystem::exists(common::path_from_utf8(name), cannot_examine);
}

}  // namespace

std::optional<std::string> preferred_file(const FileChoice& filenames) {
    if (const std::string* name = filenames.name()) {
        return name->empty() ? std::nullopt : std::optional<std::string>(*name);
    }
    if (const std::vector<std::string>* candidates = filenames.candidates()) {
        if (candidates->empty()) {
            return std::nullopt;
        }
        for (const std::string& candidate : *candidates) {
            if (names_something(candidate)) {
                return candidate;
            }
        }
        return candidates->front();
    }
    if (const std::filesystem::path* path = filenames.path()) {
        return common::path_to_utf8(*path);
    }
    return std::nullopt;
}

}  // namespace settings_files
