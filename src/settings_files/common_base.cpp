/*
 * Keeps settings as an in-memory mapping and moves them to and from a file through a format
 * object. Loading decodes and parses the file, runs the load hook and merges the result over the
 * present data; saving runs the save hook and writes the dumped text through a backed-up writer.
 * Both remember a file name they are given, so later calls can omit it. Edits by key go straight
 * to the mapping, while access by name also consults declared members and a separate set of extra
 * attributes.
 */
#include "settings_files/common_base.h"

#include <algorithm>
#include <system_error>

#include "common/utf.h"
#include "settings_files/backed_up_writer.h"
#include "settings_files/file_text.h"
#include "settings_files/line_settings.h"

namespace settings_files {

namespace {

// The error-code form of exists answers false instead of throwing, so a name that cannot be
// examined counts as missing.
bool names_something(const std::string& name) {
    std::error_code cannot_examine;
    return !name.empty() && std::filesystem::exists(common::path_from_utf8(name), cannot_examine);
}

// An empty name counts as none, since preferred_file can still hand one on, for instance from an
// empty path or an empty first candidate.
bool is_set(const std::optional<std::string>& name) {
    return name && !name->empty();
}

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

[[noreturn]] void throw_missing_key(const Value& key) {
    throw common::KeyError(key.repr());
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
        // With a.toml and b.toml of which only b.toml exists, this gives b.toml; with neither, the
        // fallback below gives a.toml, which a later save can create.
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

// Copies a mapping as it is and reads a sequence pair by pair, so ((a, 1), (b, 2), (a, 3)) gives a
// = 3 and b = 2. Errors count elements from 0, and the first bad one throws, so no partial mapping
// comes back.
Map mapping_of(const Value& iterable) {
    if (iterable.is(Kind::map)) {
        return iterable.as_map();
    }
    if (!iterable.is(Kind::list) && !iterable.is(Kind::tuple)) {
        throw common::TypeError("'" + std::string(iterable.kind_name()) + "' object is not iterable");
    }
    const std::vector<Value>& pairs = iterable.is(Kind::list) ? iterable.as_list().items : iterable.as_tuple().items;
    Map data;
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        const Value& pair = pairs[index];
        if (!pair.is(Kind::list) && !pair.is(Kind::tuple)) {
            throw common::TypeError("cannot convert dictionary update sequence element #" + std::to_string(index) +
                                    " to a sequence");
        }
        const std::vector<Value>& items = pair.is(Kind::list) ? pair.as_list().items : pair.as_tuple().items;
        if (items.size() != 2) {
            throw common::ValueError("dictionary update sequence element #" + std::to_string(index) + " has length " +
                                     std::to_string(items.size()) + "; 2 is required");
        }
        data.set(items[0], items[1]);
    }
    return data;
}

SettingsBase::SettingsBase(Map iterable, FileChoice filename, FormatOptions load_kwargs, Map named_values) {
    initialize(std::move(iterable), std::move(filename), std::move(load_kwargs), std::move(named_values));
}

// Replaces data, file name, defaults and load_kwargs, but leaves the extra attributes and the
// chosen file system alone. Entries of iterable are taken as they are; only named values pass
// through load_hook.
void SettingsBase::initialize(Map iterable, FileChoice filename, FormatOptions load_kwargs, Map named_values) {
    if (!iterable.empty()) {
        data = std::move(iterable);
    } else if (!named_values.empty()) {
        data = load_hook(named_values);
    } else {
        data = Map();
    }
    this->filename = preferred_file(filename);
    defaults.clear();
    set_defaults(data);
    this->load_kwargs = std::move(load_kwargs);
}

// The views point at string literals. An override must likewise return names that outlive the
// call, since callers compare them after it returns.
std::vector<std::string_view> SettingsBase::declared_members() const {
    return {"data", "filename", "defaults", "load_kwargs"};
}

// Methods not listed here, such as size or contains, get no special treatment: attribute() goes on
// to look those names up in data.
std::vector<std::string_view> SettingsBase::operation_names() const {
    return {"add_file",  "clear",          "from_file",  "get",     "items",  "keys",      "load",
            "load_hook", "load_item_hook", "merge",      "pop",     "save",   "save_hook", "save_item_hook",
            "set",       "set_defaults",   "setdefault", "setsave", "update", "values"};
}

Value SettingsBase::attribute(std::string_view name) const {
    // Extras come first, so once set_attribute has stored zoom as an extra, a zoom key added to
    // data later stays hidden here, though operator[] still finds it.
    if (const Value* extra = extra_attributes_.find(name)) {
        return *extra;
    }
    if (listed(declared_members(), name)) {
        return declared_member_value(name);
    }
    if (listed(operation_names(), name)) {
        throw common::TypeError(std::string(class_name()) + "." + std::string(name) + " is an operation, not a value");
    }
    if (const Value* value = data.find(Value(name))) {
        return *value;
    }
    throw common::AttributeError(std::string(class_name()) + " has no attribute " + std::string(name) + ".");
}

void SettingsBase::set_attribute(std::string_view name, Value value) {
    if (listed(declared_members(), name)) {
        set_declared_member(name, std::move(value));
        return;
    }
    if (listed(operation_names(), name) || extra_attributes_.contains(name)) {
        extra_attributes_.set(std::string(name), std::move(value));
        return;
    }
    // With data holding theme, setting theme changes that entry. Setting zoom, found nowhere,
    // falls to the last line as an extra, which save does not write, as it takes data alone.
    if (Value* entry = data.find(Value(name))) {
        *entry = std::move(value);
        return;
    }
    extra_attributes_.set(std::string(name), std::move(value));
}

Value SettingsBase::declared_member_value(std::string_view name) const {
    if (name == "data") {
        return Value(data);
    }
    if (name == "filename") {
        return filename ? Value(*filename) : Value();
    }
    throw common::TypeError(std::string(class_name()) + "." + std::string(name) + " has no settings value form");
}

void SettingsBase::set_declared_member(std::string_view name, Value value) {
    // Name and kind are tested together, so a right name with a wrong kind falls to the error at
    // the end. The whole mapping is replaced, while defaults keeps the kinds recorded before.
    if (name == "data" && value.is(Kind::map)) {
        data = std::move(value.as_map());
        return;
    }
    if (name == "filename" && (value.is_text() || value.is_null())) {
        filename = value.is_null() ? std::nullopt : std::optional<std::string>(value.as_text());
        return;
    }
    throw common::TypeError(std::string(class_name()) + "." + std::string(name) + " cannot take a value of type " +
                            std::string(value.kind_name()));
}

// Answers a reference into data's own storage, so adding or erasing entries may leave it dangling;
// get() answers a copy.
const Value& SettingsBase::operator[](const StoreKey& key) const {
    if (const Value* value = data.find(key.value())) {
        return *value;
    }
    throw_missing_key(key.value());
}

// update, merge, setdefault and set all store through here. It is not virtual, so a derived class
// that overrides set does not see the writes of the other three.
void SettingsBase::set_item(const StoreKey& key, Value value) {
    data.set(key.value(), std::move(value));
}

void SettingsBase::erase(const StoreKey& key) {
    if (!data.erase(key.value())) {
        throw_missing_key(key.value());
    }
}

bool SettingsBase::contains(const StoreKey& key) const {
    return data.find(key.value()) != nullptr;
}

std::vector<Value> SettingsBase::keys() const {
    std::vector<Value> keys;
    keys.reserve(data.size());
    for (const MapEntry& entry : data) {
        keys.push_back(entry.key);
    }
    return keys;
}

std::vector<Value> SettingsBase::values() const {
    std::vector<Value> values;
    values.reserve(data.size());
    for (const MapEntry& entry : data) {
        values.push_back(entry.value);
    }
    return values;
}

void SettingsBase::update(const Map& other) {
    for (const MapEntry& entry : other) {
        set_item(entry.key, entry.value);
    }
}

Value SettingsBase::setdefault(const StoreKey& key, Value default_value) {
    // A key present with a null value counts as present and keeps its null.
    if (const Value* value = data.find(key.value())) {
        return *value;
    }
    set_item(key, default_value);
    return default_value;
}

Value SettingsBase::pop(const StoreKey& key) {
    const Value* value = data.find(key.value());
    if (value == nullptr) {
        throw_missing_key(key.value());
    }
    // Copied before the erase, which removes the entry that value points to.
    Value taken = *value;
    data.erase(key.value());
    return taken;
}

Value SettingsBase::pop(const StoreKey& key, Value default_value) {
    return contains(key) ? pop(key) : default_value;
}

SettingsBase& SettingsBase::add_file(const std::string& filename, bool optional, const FormatOptions& options) {
    if (!names_something(filename)) {
        if (!optional) {
            throw common::FileNotFoundError("Missing non-optional config file: " + filename);
        }
        return *this;
    }
    // Read into a separate store first, so a file that fails to load leaves this one unchanged.
    // Only the items are merged: file name, defaults and load_kwargs here stay as they were.
    const std::unique_ptr<SettingsBase> added = new_from_file(filename, options);
    return merge(*added);
}

void SettingsBase::throw_not_implemented() {
    throw common::NotImplementedError("SettingsBase should not be used directly.");
}

std::unique_ptr<SettingsBase> SettingsBase::new_from_file(const std::string& filename,
                                                          const FormatOptions& options) const {
    (void)filename;
    (void)options;
    throw_not_implemented();
}

Value SettingsBase::get(const StoreKey& option, _NotSet) const {
    if (const Value* value = data.find(option.value())) {
        return *value;
    }
    throw common::KeyError("Key does not exist: " + option.value().str());
}

Value SettingsBase::get(const StoreKey& option, Value default_value) const {
    const Value* value = data.find(option.value());
    return value != nullptr ? *value : default_value;
}

void SettingsBase::load(const SettingsFormat& format, std::optional<std::string> filename,
                        const FormatOptions& options) {
    // With a.toml stored, an empty name keeps a.toml and b.toml replaces it. The new name stays
    // even if the reading then fails.
    if (is_set(filename) || !is_set(this->filename)) {
        this->filename = std::move(filename);
    }
    if (!is_set(this->filename)) {
        throw common::ValueError("`filename` must be set.");
    }
    // Kept for later loads too, even when this one fails; save uses its options for one call only.
    load_kwargs.update(options);
    const std::string text = decode_file_text(files_->read_bytes(*this->filename), *system_text_format().codec);
    Value document = format.load(text, load_kwargs);
    if (document.is_null()) {
        document = Value(Map());
    }
    if (!document.is(Kind::map)) {
        throw common::TypeError("Data was replaced with non dict type, got: " + std::string(document.kind_name()));
    }
    // Merged into a copy, so that a hook failing half-way leaves data as it was.
    Map merged = data;
    // Data {a: 1, b: 2} and a file with {b: 3, c: 4} end as {a: 1, b: 3, c: 4}. The hook sees only
    // the file's items, not the merged ones.
    for (const MapEntry& entry : load_hook(document.as_map())) {
        merged.set(entry.key, entry.value);
    }
    data = std::move(merged);
}

void SettingsBase::load(std::optional<std::string> filename, const FormatOptions& options) {
    (void)filename;
    (void)options;
    throw_not_implemented();
}

// A pointer to a virtual method still dispatches virtually, so overrides of the item hooks are
// reached from here. Hooks may change keys: if one lower-cases them, {A: 1, a: 2} becomes {a: 2},
// the later item winning.
Map SettingsBase::hooked_items(const Map& data, MapEntry (SettingsBase::*item_hook)(Value, Value)) {
    Map hooked;
    for (const MapEntry& entry : data) {
        MapEntry item = (this->*item_hook)(entry.key, entry.value);
        hooked.set(std::move(item.key), std::move(item.value));
    }
    return hooked;
}

// An override that does not call this one also bypasses load_item_hook.
Map SettingsBase::load_hook(const Map& data) {
    return hooked_items(data, &SettingsBase::load_item_hook);
}

MapEntry SettingsBase::load_item_hook(Value key, Value value) {
    return MapEntry{std::move(key), std::move(value)};
}

SettingsBase& SettingsBase::merge(const Map& other) {
    for (const MapEntry& entry : other) {
        set_item(entry.key, entry.value);
    }
    return *this;
}

SettingsBase& SettingsBase::merge(const SettingsBase& other) {
    return merge(other.items());
}

SettingsBase& SettingsBase::merge(const LineSettings& other) {
    for (const auto& [name, value] : other.items()) {
        set_item(Value(name), value);
    }
    return *this;
}

SettingsBase& SettingsBase::merge(const Value& other) {
    if (!other.is(Kind::map)) {
        throw common::TypeError("Expecting " + std::string(class_name()) + ", got: " + std::string(other.kind_name()));
    }
    return merge(other.as_map());
}

void SettingsBase::save(const SettingsFormat& format, std::optional<std::string> filename,
                        const FormatOptions& options) {
    if (is_set(filename)) {
        this->filename = std::move(filename);
    }
    if (!is_set(this->filename)) {
        throw common::ValueError("`filename` must be set.");
    }
    write_backed_up(
        *this->filename,
        [&](TextOutput& file) {
            // Hooked inside the writer: a failing hook is a failed writing.
            const Map hooked = save_hook(data);
            // Dumped as one text before anything reaches the pending file; an exception from here
            // makes the writer drop that file and keep the old one.
            file.write(format.dump(hooked, options));
        },
        std::nullopt, *files_);
}

void SettingsBase::save(std::optional<std::string> filename, const FormatOptions& options) {
    (void)filename;
    (void)options;
    throw_not_implemented();
}

Map SettingsBase::save_hook(const Map& data) {
    return hooked_items(data, &SettingsBase::save_item_hook);
}

MapEntry SettingsBase::save_item_hook(Value key, Value value) {
    return MapEntry{std::move(key), std::move(value)};
}

void SettingsBase::set(const StoreKey& option, Value value) {
    set_item(option, std::move(value));
}

// Keeps kinds, not values: {tags: [1], sizes: {}} is recorded as tags with list and sizes with
// map. The new list is built aside and moved in whole, so a second call replaces the first.
void SettingsBase::set_defaults(const Map& default_config) {
    DefaultKinds kinds;
    kinds.reserve(default_config.size());
    for (const MapEntry& entry : default_config) {
        kinds.emplace_back(entry.key, entry.value.kind());
    }
    defaults = std::move(kinds);
}

void SettingsBase::setsave(const StoreKey& option, Value value, std::optional<std::string> filename,
                           const FormatOptions& options) {
    set(option, std::move(value));
    // Picks the virtual overload without a format, so SettingsBase itself throws here after the
    // value is set, while a derived store can save in its own format.
    save(std::move(filename), options);
}

}  // namespace settings_files
