/*
 * Covers how a store's contents are duplicated, shared, merged, emptied and kept as a snapshot.
 * The options live in an OptionMap behind a shared pointer: a plain copy gets a map of its own,
 * while the SharingOptions constructor hands over the same one. Merging, clear_values() and
 * remove() edit the map in place, so stores sharing it see the change; clear() and load_pickle()
 * put a new map in its place, which parts this store from the others. The three merges and
 * add_file() all end in merge_option(), which checks a name before storing it.
 */
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/format.h"
#include "common/utf.h"
#include "settings_files/line_settings.h"
#include "settings_files/option_names.h"
#include "settings_files/store_snapshot.h"

namespace settings_files {

namespace {

// Stores a pair as it comes, its value unconverted (null stays null), after the checks set()
// makes on a name: a refused name would make the next start fail.
void merge_option(OptionMap& options, std::string_view name, const Value& value) {
    // Throws before the map is touched, so the refused pair leaves no trace.
    check_option_name(name);
    options.set(std::string(name), value);
}

// A folder counts too, and a path whose status cannot be read counts as absent instead of
// throwing.
bool anything_at(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace

// Dereferences the other store's map to duplicate it, so that pointer must not be null; later
// edits to either store stay out of the other.
LineSettings::LineSettings(const LineSettings& other)
    : name(other.name),
      version(other.version),
      header(other.header),
      configfile(other.configfile),
      settings(std::make_shared<OptionMap>(*other.settings)),
      files_(other.files_) {}

LineSettings& LineSettings::operator=(const LineSettings& other) {
    // The copy is finished in a temporary and then moved in, so a throw while copying leaves this
    // store as it was. It relies on move assignment taking the temporary; otherwise this operator
    // would call itself without end.
    if (this != &other) {
        *this = LineSettings(other);
    }
    return *this;
}

// Takes the pointer and not the map: an option set through one store shows in the other until one
// of them gets a new map.
LineSettings::LineSettings(SharingOptions, const LineSettings& source)
    : name(source.name),
      version(source.version),
      header(source.header),
      configfile(source.configfile),
      settings(source.settings),
      files_(source.files_) {}

LineSettings LineSettings::copy() const {
    // A copy of the fields, not a store built on the program folder's "config.conf": reading
    // a file only to drop what it held could fail on a file that has nothing to do with it.
    return LineSettings(*this);
}

// Brings in options alone; this store's name, version, header and configfile stay.
LineSettings& LineSettings::merge(const LineSettings& other) {
    return merge(*other.settings);
}

LineSettings& LineSettings::merge(const OptionMap& other) {
    // Also true for two stores sharing one map, where the loop would write to the map it is
    // walking.
    if (&other == settings.get()) {
        return *this;
    }
    // A known name keeps its place and takes the new value, a new one goes to the end. If a name
    // is refused midway, the pairs before it stay merged.
    for (const auto& [option, value] : other) {
        merge_option(*settings, option, value);
    }
    return *this;
}

LineSettings& LineSettings::merge(const Value& other) {
    if (!other.is(Kind::map)) {
        const std::string_view kind = other.kind_name();
        // The kind name is a view, which need not end in a null character, so its length is passed
        // along.
        throw common::TypeError(common::format_printf("Expecting LineSettings or items() method, got: %.*s",
                                                      static_cast<int>(kind.size()), kind.data()));
    }
    for (const MapEntry& entry : other.as_map()) {
        // Keys are checked as the loop reaches them: with a number as the third key, the first two
        // entries are already merged when this throws.
        if (!entry.key.is_text()) {
            const std::string_view kind = entry.key.kind_name();
            throw common::TypeError(common::format_printf("Option names are texts, got: %.*s",
                                                          static_cast<int>(kind.size()), kind.data()));
        }
        merge_option(*settings, entry.key.as_text(), entry.value);
    }
    return *this;
}

LineSettings& LineSettings::add_file(const FileChoice& filename, bool optional, std::optional<std::string> add_name,
                                     std::optional<std::string> add_version, std::optional<Header> add_header) {
    // Used for the presence test and the message; from_file() below gets the original choice. No
    // preferred file reads as an empty name and counts as missing.
    const std::string shown = preferred_file(filename).value_or(std::string());
    if (shown.empty() || !anything_at(common::path_from_utf8(shown))) {
        if (!optional) {
            throw common::FileNotFoundError("Missing non-optional config file: " + shown);
        }
        return *this;
    }
    // An argument left out falls back to this store's own field, while an empty text that was
    // passed is used as it is. The file is read into a separate store first, so a failed read
    // changes nothing here.
    const LineSettings added = from_file(filename, add_name ? std::move(add_name) : name,
                                         add_version ? std::move(add_version) : version,
                                         add_header ? std::move(add_header) : header);
    return merge(added);
}

bool LineSettings::clear() {
    // A new map, not an emptied one: stores that shared the old map keep their options.
    settings = std::make_shared<OptionMap>();
    return true;
}

bool LineSettings::clear_values() {
    // The map can only be walked as const, so each value is looked up again to be written. No
    // entry is added or removed, which keeps the iteration valid.
    for (const auto& entry : *settings) {
        *settings->find(entry.first) = Value("");
    }
    return true;
}

// Names the store does not hold are skipped, and the result is true all the same.
bool LineSettings::clear_values(const std::vector<std::string>& lst_options) {
    for (const std::string& option : lst_options) {
        if (Value* stored = settings->find(option)) {
            *stored = Value("");
        }
    }
    return true;
}

bool LineSettings::remove(std::string_view option) {
    return settings->erase(option);
}

bool LineSettings::remove(const std::vector<std::string>& options) {
    bool all_removed = true;
    for (const std::string& option : options) {
        // erase() stands left of && so that it still runs after a miss. With a and b held,
        // removing a, x, b takes out both and returns false; a name listed twice also gives false.
        all_removed = settings->erase(option) && all_removed;
    }
    return all_removed;
}

bool LineSettings::is_saved() const {
    return compare_settings(read_file_noset());
}

bool LineSettings::save_pickle(std::optional<std::string> spicklefile) const {
    // A failure of any kind, from making the bytes to writing them, comes back as false. The bytes
    // are complete before the writer is entered, so a failed encoding touches no file.
    try {
        const std::optional<std::string> path = spicklefile ? std::move(spicklefile) : default_snapshot_name(configfile);
        if (!path) {
            return false;
        }
        // The store's own writer: a failure midway leaves the previous snapshot whole.
        replace_file_contents(*files_, *path, snapshot_bytes(*this));
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<LineSettings> LineSettings::load_pickle(std::optional<std::string> spicklefile) {
    try {
        const std::optional<std::string> path = spicklefile ? std::move(spicklefile) : default_snapshot_name(configfile);
        if (!path) {
            return std::nullopt;
        }
        // Decoded and checked whole before any field changes.
        StoreSnapshot snapshot = read_snapshot(files_->read_bytes(*path));
        // configfile comes from the snapshot as well, so a later call without a path derives its
        // default name from the loaded value.
        configfile = std::move(snapshot.configfile);
        name = std::move(snapshot.name);
        version = std::move(snapshot.version);
        header = std::move(snapshot.header);
        settings = std::make_shared<OptionMap>(std::move(snapshot.settings));
        // The returned store shares the map just loaded, so edits through it reach this store too.
        return LineSettings(SharingOptions{}, *this);
    } catch (...) {
        return std::nullopt;
    }
}

LineSettings LineSettings::from_file(FileChoice filename, std::optional<std::string> name,
                                     std::optional<std::string> version, std::optional<Header> header) {
    return LineSettings(std::move(filename), std::move(name), std::move(version), std::move(header));
}

std::string_view LineSettings::ls_version() {
    return package_version;
}

std::string_view version() {
    return package_version;
}

void _print_help() {
    std::cout << "LineSettings v. " << package_version << '\n'
              << "For help on the settings package, see the documentation of settings_files.\n"
              << "For help on the option-per-line store, see the documentation of settings_files::LineSettings.\n";
}

}  // namespace settings_files
