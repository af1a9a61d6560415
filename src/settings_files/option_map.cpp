/*
 * Keeps options in a vector in the order they were set, with a hash table of slots giving each
 * name's place in it. Look-ups, set() and erase() all go through slot_of(), which needs a table
 * that is not empty and has a free slot; set() and reserve() see to that by growing through
 * rehash().
 */
#include "settings_files/option_map.h"

#include <functional>

#include "settings_files/mixed_hash.h"

namespace settings_files {

namespace {

// Slots are picked by the low bits of the hash, so the library's hash is mixed first to spread
// names over them.
std::size_t name_hash_of(std::string_view name) {
    return mixed_hash(std::hash<std::string_view>{}(name));
}

}  // namespace

// Walks on from the home slot and wraps at the end; a free slot ends the walk. The names are
// compared only when the 32 stored hash bits agree.
std::size_t OptionMap::slot_of(std::string_view name, std::size_t name_hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = name_hash & mask;; slot = (slot + 1) & mask) {
        const Slot& held = slots_[slot];
        if (held.entry == 0 ||
            (held.name_hash == static_cast<std::uint32_t>(name_hash) && entries_[held.entry - 1].first == name)) {
            return slot;
        }
    }
}

// slot_count must be a power of two and exceed the number of entries. The names are distinct and
// their hash bits are stored, so no name is read or compared.
void OptionMap::rehash(std::size_t slot_count) {
    std::vector<Slot> slots(slot_count);
    const std::size_t mask = slot_count - 1;
    for (const Slot& held : slots_) {
        if (held.entry == 0) {
            continue;
        }
        std::size_t slot = held.name_hash & mask;
        while (slots[slot].entry != 0) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = held;
    }
    slots_ = std::move(slots);
}

void OptionMap::reserve(std::size_t count) {
    entries_.reserve(count);
    std::size_t slot_count = slots_.empty() ? 16 : slots_.size();
    // Doubles until the table is at most half full: 100 options need 200 slots, so 16 grows to
    // 256.
    while (slot_count < count * 2) {
        slot_count *= 2;
    }
    if (slot_count > slots_.size()) {
        rehash(slot_count);
    }
}

OptionMap::HashedName OptionMap::hashed_name(std::string name) const {
    const std::size_t name_hash = name_hash_of(name);
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[name_hash & (slots_.size() - 1)]);
    }
    return HashedName(std::move(name), name_hash);
}

void OptionMap::set(std::string name, Value value) {
    const std::size_t name_hash = name_hash_of(name);
    set(HashedName(std::move(name), name_hash), std::move(value));
}

void OptionMap::set(HashedName name, Value&& value) {
    // Growing comes before the search, as a rehash would make a found slot stale. With 16 slots
    // the ninth entry asks for 18, so the table becomes 32.
    if ((entries_.size() + 1) * 2 > slots_.size()) {
        rehash(slots_.empty() ? 16 : slots_.size() * 2);
    }
    const std::size_t slot = slot_of(name.name_, name.hash_);
    if (slots_[slot].entry != 0) {
        entries_[slots_[slot].entry - 1].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(name.name_), std::move(value));
    // After the append the size is the new entry's place plus one, just what a slot holds.
    slots_[slot] = Slot{static_cast<std::uint32_t>(entries_.size()), static_cast<std::uint32_t>(name.hash_)};
}

std::vector<OptionMap::Entry> OptionMap::take_entries() && noexcept {
    // The slots would otherwise still point at entries that have been moved away.
    slots_.clear();
    return std::move(entries_);
}

const Value* OptionMap::find(std::string_view name) const {
    if (slots_.empty()) {
        return nullptr;
    }
    const std::size_t held = slots_[slot_of(name, name_hash_of(name))].entry;
    return held == 0 ? nullptr : &entries_[held - 1].second;
}

Value* OptionMap::find(std::string_view name) {
    return const_cast<Value*>(std::as_const(*this).find(name));
}

bool OptionMap::contains(std::string_view name) const {
    return find(name) != nullptr;
}

bool OptionMap::erase(std::string_view name) {
    if (slots_.empty()) {
        return false;
    }
    const std::size_t slot = slot_of(name, name_hash_of(name));
    const std::uint32_t held = slots_[slot].entry;
    if (held == 0) {
        return false;
    }
    slots_[slot].entry = 0;
    // Later entries move down one place, so their slots must follow: erasing the second of four
    // turns 3 and 4 into 2 and 3.
    for (Slot& later : slots_) {
        if (later.entry > held) {
            --later.entry;
        }
    }
    entries_.erase(entries_.begin() + (held - 1));
    // Probing stops at an empty slot, so the names past the freed one are placed afresh.
    rehash(slots_.size());
    return true;
}

}  // namespace settings_files
