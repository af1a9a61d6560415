#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "settings_files/value.h"

namespace settings_files {

// Option names to values, in the order each name was first set.
class OptionMap {
public:
    using Entry = std::pair<std::string, Value>;

    // A name already present keeps its place and takes the new value.
    void set(std::string name, Value value);
    const Value* find(std::string_view name) const;
    Value* find(std::string_view name);
    bool contains(std::string_view name) const;

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    std::vector<Entry>::const_iterator begin() const noexcept { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const noexcept { return entries_.end(); }

    friend bool operator==(const OptionMap& left, const OptionMap& right) noexcept {
        return left.entries_ == right.entries_;
    }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> positions_;
};

}  // namespace settings_files
