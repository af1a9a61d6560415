#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace settings_files {

// What a settings store is given to find its file: nothing, one name, candidate names in
// order, or a path. Names are UTF-8 texts.
class FileChoice {
public:
    FileChoice() = default;
    FileChoice(std::nullopt_t) {}
    FileChoice(const char* name) : choice_(std::string(name)) {}
    FileChoice(std::string name) : choice_(std::move(name)) {}
    FileChoice(std::string_view name) : choice_(std::string(name)) {}
    FileChoice(std::vector<std::string> candidates) : choice_(std::move(candidates)) {}
    FileChoice(std::initializer_list<std::string> candidates) : choice_(std::vector<std::string>(candidates)) {}
    FileChoice(std::filesystem::path path) : choice_(std::move(path)) {}

    bool is_null() const noexcept { return std::holds_alternative<std::monostate>(choice_); }
    const std::string* name() const noexcept { return std::get_if<std::string>(&choice_); }
    const std::vector<std::string>* candidates() const noexcept {
        return std::get_if<std::vector<std::string>>(&choice_);
    }
    const std::filesystem::path* path() const noexcept { return std::get_if<std::filesystem::path>(&choice_); }

private:
    std::variant<std::monostate, std::string, std::vector<std::string>, std::filesystem::path> choice_;
};

// The one file name a store works with:
//   - nothing, an empty name or no candidates: nothing;
//   - a name: itself, without looking at the file system;
//   - candidates: the first that names an existing file or folder, else the first;
//   - a path: its text, without looking at the file system.
std::optional<std::string> preferred_file(const FileChoice& filenames);

}  // namespace settings_files
