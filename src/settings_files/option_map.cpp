#include "settings_files/option_map.h"

namespace settings_files {

void OptionMap::set(std::string name, Value value) {
    const auto [position, added] = positions_.try_emplace(name, entries_.size());
    if (!added) {
        entries_[position->second].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(name), std::move(value));
}

const Value* OptionMap::find(std::string_view name) const {
    const auto position = positions_.find(std::string(name));
    return position == positions_.end() ? nullptr : &entries_[position->second].second;
}

Value* OptionMap::find(std::string_view name) {
    const auto position = positions_.find(std::string(name));
    return position == positions_.end() ? nullptr : &entries_[position->second].second;
}

bool OptionMap::contains(std::string_view name) const {
    return find(name) != nullptr;
}

}  // namespace settings_files
