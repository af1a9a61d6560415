#pragma once

#include <any>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings_files/value.h"

namespace settings_files {

// Named options for a format's reader or writer, in the order they were first
// given. An option holds a settings Value or whatever its format defines for
// that name (a decoder, a table kind, a loading mode); each format says which
// names it knows and what they hold.
class FormatOptions {
public:
    using Entry = std::pair<std::string, std::any>;

    FormatOptions() = default;
    FormatOptions(std::initializer_list<Entry> options);

    // An option of the same name keeps its place and takes the new value.
    void set(std::string name, std::any value);
    const std::any* find(std::string_view name) const noexcept;
    bool contains(std::string_view name) const noexcept { return find(name) != nullptr; }
    // Sets each option of `other`, in its order.
    void update(const FormatOptions& other);

    std::size_t size() const noexcept { return options_.size(); }
    bool empty() const noexcept { return options_.empty(); }
    std::vector<Entry>::const_iterator begin() const noexcept { return options_.begin(); }
    std::vector<Entry>::const_iterator end() const noexcept { return options_.end(); }

private:
    std::vector<Entry> options_;
};

// A file format of the mapping-based stores: reads one whole document and
// writes one mapping. Texts are UTF-8 with LF line ends; the store converts to
// and from the file's bytes. Failures are the format's own (a document that
// does not parse, a value the format cannot write, an option it does not know).
class SettingsFormat {
public:
    virtual ~SettingsFormat() = default;

    // The document's value: a Map for a mapping, null for an empty document, or
    // any other value, which the store then refuses.
    virtual Value load(std::string_view text, const FormatOptions& options) const = 0;
    virtual std::string dump(const Map& data, const FormatOptions& options) const = 0;
};

}  // namespace settings_files
