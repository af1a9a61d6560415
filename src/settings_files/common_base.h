#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/error.h"
#include "settings_files/file_system.h"
#include "settings_files/option_map.h"
#include "settings_files/settings_format.h"
#include "settings_files/value.h"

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
    FileChoice(const std::optional<std::string>& name) {
        if (name) {
            choice_ = *name;
        }
    }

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

// The marker for "no default given", distinct from null so that null can itself be a default.
class _NotSet {
public:
    explicit operator bool() const noexcept { return false; }
    std::string str() const { return "<NotSet>"; }
};
inline constexpr _NotSet NotSet{};

class LineSettings;

// A key of a store's data: any hashable Value; texts convert by themselves.
class StoreKey {
public:
    StoreKey(const char* text) : value_(text) {}
    StoreKey(std::string_view text) : value_(text) {}
    StoreKey(const std::string& text) : value_(text) {}
    StoreKey(Value value) : value_(std::move(value)) {}

    const Value& value() const noexcept { return value_; }

private:
    Value value_;
};

// A key of data with the kind of its default value, in the order the defaults gave them.
using DefaultKinds = std::vector<std::pair<Value, Kind>>;

// The common base of the mapping-based stores (JSON, TOML, YAML). The settings live in
// `data`, an insertion-ordered mapping; `load` reads a whole file through a format into
// `data`, `save` writes `data` through a format and a backed-up writer, so a failed save
// leaves the old file. Four hooks may rename keys or convert values on the way in and out.
//
// Failures: common::KeyError for a missing key, common::ValueError "`filename` must be set."
// for load or save without a file name, common::TypeError for a file whose document is no
// mapping and for merging something without items, common::AttributeError for a by-name read
// of nothing, common::FileNotFoundError from add_file; the file system's and the format's own
// failures pass unchanged, and a failed load leaves `data` as it was.
class SettingsBase {
public:
    // The constructor's steps, in order: `data` from `iterable` when it holds entries (named
    // values ignored), else from `named_values` through load_hook, else empty; `filename` by
    // preferred_file; `defaults` from the kinds of `data`; `load_kwargs`.
    //
    // A constructor reaches SettingsBase's own load_hook, not a derived class's: C++ calls no
    // override before the derived part exists. A class with its own load_hook that takes named
    // values runs initialize() again on the built store, which then reaches its hook.
    explicit SettingsBase(Map iterable = {}, FileChoice filename = {}, FormatOptions load_kwargs = {},
                          Map named_values = {});
    virtual ~SettingsBase() = default;
    SettingsBase(const SettingsBase&) = default;
    SettingsBase& operator=(const SettingsBase&) = default;
    SettingsBase(SettingsBase&&) = default;
    SettingsBase& operator=(SettingsBase&&) = default;

    // The constructor's steps on this store as it is now, reaching the overrides of its class.
    void initialize(Map iterable = {}, FileChoice filename = {}, FormatOptions load_kwargs = {}, Map named_values = {});

    // The store's class name, as messages give it.
    virtual std::string_view class_name() const { return "SettingsBase"; }
    // The names of the declared members and of the operations, which by-name access treats as
    // the store's own. A derived store adds its declared members.
    virtual std::vector<std::string_view> declared_members() const;
    virtual std::vector<std::string_view> operation_names() const;

    // True when data holds an entry, even one whose value is empty.
    explicit operator bool() const noexcept { return !data.empty(); }

    // Reading and writing the store by name, as members: see attribute() and set_attribute().
    // An extra attribute, then a declared member's value, then the key of data of that name;
    // common::AttributeError "{class} has no attribute {name}." when none is there. An
    // operation's name not replaced by an extra attribute is a common::TypeError: the
    // operation itself is the C++ function.
    Value attribute(std::string_view name) const;
    // A declared member, an operation's name or an extra attribute already present: the
    // store's own attribute is set (data untouched); else an existing key of data takes the
    // value; else a new extra attribute. Never adds a key to data.
    void set_attribute(std::string_view name, Value value);
    const OptionMap& extra_attributes() const noexcept { return extra_attributes_; }

    // The ordinary mapping operations, on data.

    // common::KeyError with the key's printable form when the key is missing; never inserts.
    const Value& operator[](const StoreKey& key) const;
    void set_item(const StoreKey& key, Value value);
    // common::KeyError when the key is missing.
    void erase(const StoreKey& key);
    bool contains(const StoreKey& key) const;
    std::size_t size() const noexcept { return data.size(); }
    std::vector<Value> keys() const;
    std::vector<Value> values() const;
    const Map& items() const noexcept { return data; }
    void update(const Map& other);
    // The value of the key, after setting it to default_value when it was missing.
    Value setdefault(const StoreKey& key, Value default_value = Value());
    // Takes the key out and answers its value: common::KeyError when it is missing, or
    // default_value when one is given.
    Value pop(const StoreKey& key);
    Value pop(const StoreKey& key, Value default_value);
    void clear() noexcept { data = Map(); }
    // Iterates the entries of data in insertion order.
    std::vector<MapEntry>::const_iterator begin() const noexcept { return data.begin(); }
    std::vector<MapEntry>::const_iterator end() const noexcept { return data.end(); }

    // Merges the file into this store through a fresh store of this class (new_from_file),
    // when a file or folder of that name exists. Nothing there: this store unchanged, or,
    // when not optional, common::FileNotFoundError "Missing non-optional config file: NAME".
    SettingsBase& add_file(const std::string& filename, bool optional = true, const FormatOptions& options = {});

    // SettingsBase builds no store from a file: common::NotImplementedError. A derived store
    // declares its own from_file, a template on the class it builds so that a class derived
    // from the store gets itself; load_settings calls Store::template from_file<Store>.
    template <class Store = SettingsBase>
    [[noreturn]] static Store from_file(const FileChoice& filename, const FormatOptions& options = {}) {
        (void)filename;
        (void)options;
        throw_not_implemented();
    }
    // What load_settings builds for a missing file: a store of the class made with no
    // arguments, then set as its constructor would with the defaults, the file name and the
    // options as its load_kwargs. A derived store that keeps some options as members (and not
    // as reader options) declares its own, a template like this one.
    template <class Store = SettingsBase>
    static Store from_defaults(Map default_settings, std::optional<std::string> filename, FormatOptions load_kwargs) {
        Store store;
        store.initialize(std::move(default_settings), FileChoice(filename), std::move(load_kwargs));
        return store;
    }
    // from_file of this store's class, for add_file: SettingsBase's fails as from_file does.
    virtual std::unique_ptr<SettingsBase> new_from_file(const std::string& filename,
                                                        const FormatOptions& options) const;

    // The value of the key; without a default common::KeyError "Key does not exist: KEY".
    Value get(const StoreKey& option, _NotSet = NotSet) const;
    Value get(const StoreKey& option, Value default_value) const;

    // Reads the whole file through the format and merges the mapping it holds into data,
    // keys of the file replacing the same keys; the file's kept keys stay. A non-empty name
    // becomes the store's file name first, and the options join load_kwargs, which the
    // format's reader gets. A document of null adds nothing; a document of another kind is a
    // common::TypeError "Data was replaced with non dict type, got: KIND".
    void load(const SettingsFormat& format, std::optional<std::string> filename = std::nullopt,
              const FormatOptions& options = {});
    // The store's own load, with its format: SettingsBase has none (common::NotImplementedError).
    virtual void load(std::optional<std::string> filename = std::nullopt, const FormatOptions& options = {});

    virtual Map load_hook(const Map& data);
    virtual MapEntry load_item_hook(Value key, Value value);

    // Writes each pair of other's items over this store's, in order. A Value that holds no
    // mapping: common::TypeError "Expecting {class}, got: {kind}".
    SettingsBase& merge(const Map& other);
    SettingsBase& merge(const SettingsBase& other);
    SettingsBase& merge(const LineSettings& other);
    SettingsBase& merge(const Value& other);

    // Writes data, through save_hook, with the format and only this call's options, to the
    // file through a backed-up writer: a failed save leaves the old file. A non-empty name
    // becomes the store's file name first.
    void save(const SettingsFormat& format, std::optional<std::string> filename = std::nullopt,
              const FormatOptions& options = {});
    // The store's own save, with its format: SettingsBase has none (common::NotImplementedError).
    virtual void save(std::optional<std::string> filename = std::nullopt, const FormatOptions& options = {});

    virtual Map save_hook(const Map& data);
    virtual MapEntry save_item_hook(Value key, Value value);

    virtual void set(const StoreKey& option, Value value);
    // defaults becomes the kind of each value of default_config, in order.
    virtual void set_defaults(const Map& default_config);
    // set, then the store's own save; the key stays set when the save fails.
    virtual void setsave(const StoreKey& option, Value value, std::optional<std::string> filename = std::nullopt,
                         const FormatOptions& options = {});

    // For tests: the file operations to use from now on.
    void set_file_system(FileSystem& files) noexcept { files_ = &files; }
    FileSystem& file_system() const noexcept { return *files_; }

    Map data;
    std::optional<std::string> filename;
    DefaultKinds defaults;
    FormatOptions load_kwargs;

protected:
    // A declared member by name: its value, or a new value for it. SettingsBase's give `data`
    // (a mapping) and `filename` (a text or null); a member with no value form, or a value of
    // the wrong kind, is a common::TypeError. A derived store handles its own and passes the
    // rest on.
    virtual Value declared_member_value(std::string_view name) const;
    virtual void set_declared_member(std::string_view name, Value value);

private:
    [[noreturn]] static void throw_not_implemented();
    // Each item of data through one of the item hooks, in order.
    Map hooked_items(const Map& data, MapEntry (SettingsBase::*item_hook)(Value, Value));

    OptionMap extra_attributes_;
    FileSystem* files_ = &real_file_system();
};

// The data of a mapping, or of a sequence of (key, value) pairs, later pairs replacing
// earlier ones: what a store's constructor takes as `iterable`. common::TypeError for
// anything else or an element that is no sequence, common::ValueError for one of another
// length than 2.
Map mapping_of(const Value& iterable);

// A store of the class Store from its file, with the defaults filling the keys the file lacks
// (after the file's keys) and recorded in `defaults`. When the file is missing, and only then,
// a store holding the defaults with the options as its load_kwargs, the file not created:
// Store::template from_defaults<Store> builds it. A
// folder, a file that cannot be read or parsed, or a missing file name reach the caller.
template <class Store>
Store load_settings(FileChoice filename = {}, Map default_settings = {}, FormatOptions options = {}) {
    const std::optional<std::string> chosen = preferred_file(filename);
    try {
        Store store = Store::template from_file<Store>(FileChoice(chosen), options);
        for (const MapEntry& entry : store.load_hook(default_settings)) {
            store.setdefault(entry.key, entry.value);
        }
        store.set_defaults(default_settings);
        return store;
    } catch (const common::FileNotFoundError&) {
    }
    return Store::template from_defaults<Store>(std::move(default_settings), chosen, std::move(options));
}

}  // namespace settings_files
