#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings_files/value.h"

namespace settings_files {

// Option names to values, in the order each name was first set.
class OptionMap {
public:
    using Entry = std::pair<std::string, Value>;

    // A name with its hash worked out, made by hashed_name().
    class HashedName {
        friend class OptionMap;
        HashedName(std::string name, std::size_t hash) : name_(std::move(name)), hash_(hash) {}

        std::string name_;
        std::size_t hash_;
    };

    // A name already present keeps its place and takes the new value.
    void set(std::string name, Value value);
    void set(HashedName name, Value&& value);
    // Hashes a name and starts bringing its slot into the cache: a reader that makes the value
    // between this and set() finds the slot at hand instead of waiting on memory for it.
    HashedName hashed_name(std::string name) const;
    const Value* find(std::string_view name) const;
    Value* find(std::string_view name);
    bool contains(std::string_view name) const;
    // Takes the option out; the others keep their order. False when there is no such option.
    bool erase(std::string_view name);
    // Room for this many options without growing.
    void reserve(std::size_t count);
    // The entries in order, moved out; the map is left empty.
    std::vector<Entry> take_entries() && noexcept;

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    std::vector<Entry>::const_iterator begin() const noexcept { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const noexcept { return entries_.end(); }

    friend bool operator==(const OptionMap& left, const OptionMap& right) noexcept {
        return left.entries_ == right.entries_;
    }

private:
    // Open addressing over entries_: a slot holds an entry's place plus one (0 when empty)
    // and the low bits of its name's hash, so a probe seldom needs to look at the entry. A
    // power of two in size, never more than half full. Names are not copied into it and a
    // look-up allocates nothing.
    struct Slot {
        std::uint32_t entry = 0;
        std::uint32_t name_hash = 0;
    };

    // The slot of a name's entry, or of the empty slot where it would go.
    std::size_t slot_of(std::string_view name, std::size_t name_hash) const;
    void rehash(std::size_t slot_count);

    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
};

}  // namespace settings_files
