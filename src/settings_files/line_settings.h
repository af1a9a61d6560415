#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "settings_files/common_base.h"
#include "settings_files/compared_options.h"
#include "settings_files/file_system.h"
#include "settings_files/ls_errors.h"
#include "settings_files/no_value.h"
#include "settings_files/option_map.h"
#include "settings_files/value.h"
#include "settings_files/value_codec.h"

namespace settings_files {

// The package version, "__version__" to the settings files' users.
inline constexpr std::string_view package_version = "4.0.1";
// package_version, as a function.
std::string_view version();
// Prints the package version and where help is found, on three lines.
void _print_help();

// The option-per-line settings store: one file, its options held in memory in file order,
// every read answered from memory, the whole file rewritten at each save.
//
// The file: "# Configuration[ for NAME[ v. VERSION]]", the comment lines, then one
// "name=value" line per option (value_codec.h), in the system's text encoding and line
// ends. A save writes a temporary file beside it and renames it over the old one, so a
// failed save leaves the old file whole.
//
// Failures: set raises lsSetError (a name with "=" unwrapped; an empty or all-space name,
// or one holding a line end, as an lsSetError carrying an lsSetError); save raises
// lsSaveError carrying the cause; setsave raises a plain common::Error carrying whatever
// set or save raised. Every wrapper reports the innermost text.
class LineSettings {
public:
    // The comment block: one text (cut at LF) or one text per line.
    using Header = std::variant<std::string, std::vector<std::string>>;

    // With no file: "config.conf" in the program's folder, read when present, never created.
    // With a file: preferred_file picks the name; a missing file is created holding only the
    // header lines, then read. Empty name, version or header are kept as none.
    // Lets every failure through: common::TypeError when the choice yields no name, the file
    // system's when the file cannot be created or read, lsSetError for a line whose name is
    // empty or all spaces.
    explicit LineSettings(FileChoice sconfigfile = {}, std::optional<std::string> name = std::nullopt,
                          std::optional<std::string> version = std::nullopt,
                          std::optional<Header> header = std::nullopt);
    // Candidates written in braces, {"a.ini", "b.ini"}, which would else be ambiguous.
    explicit LineSettings(std::initializer_list<std::string> candidates,
                          std::optional<std::string> name = std::nullopt,
                          std::optional<std::string> version = std::nullopt,
                          std::optional<Header> header = std::nullopt)
        : LineSettings(FileChoice(candidates), std::move(name), std::move(version), std::move(header)) {}
    // A copy holds copies of the options; a moved-to store takes the mapping itself.
    LineSettings(const LineSettings& other);
    LineSettings& operator=(const LineSettings& other);
    LineSettings(LineSettings&&) noexcept = default;
    LineSettings& operator=(LineSettings&&) noexcept = default;
    ~LineSettings() = default;

    // The stored value itself, or empty text for a missing option. Never touches the file.
    const Value& get(std::string_view soption) const;
    // A copy of the stored value, or default_value for a missing option.
    Value get(std::string_view soption, Value default_value) const;

    // Sets one option in memory; a null value becomes empty text. Answers true.
    bool set(std::string_view soption, Value value = Value());
    // The dynamic form: a text names one option; a list is a list of settings items (see
    // set_list; value unused). Any other kind fails as set() describes.
    bool set(const Value& soption, Value value = Value());
    // Items: empty ones skipped, (name, value) pairs, or (name) alone for empty text.
    // common::ValueError "Expecting list of tuples! [ (opt, val), ... ]" for other lengths;
    // an lsSetError carrying a failure of one item. Items set before a failure stay set.
    bool set_list(const Value& lst_settings);
    // set, then save; false when the store has no file.
    bool setsave(std::string_view soption, Value svalue = Value());
    bool setsave(const Value& soption, Value svalue = Value());

    // Merges the file's options into memory (nothing is cleared). With a name, that name
    // becomes configfile first. False when there is no name or no regular file of it.
    bool load_file(std::optional<std::string> sfile = std::nullopt);
    bool reload_file();

    // Writes the whole file, to sfile for this call only or to configfile. False, writing
    // nothing, when neither is set.
    bool save(std::optional<std::string> sfile = std::nullopt);
    // The options of a file, from sfile or configfile; empty when there is no such regular
    // file. Read failures (including bytes invalid in the system encoding) pass through.
    OptionMap read_file_noset(std::optional<std::string> sfile = std::nullopt) const;
    // Writes the header lines alone over the file (its options are dropped on disk).
    // With a name, that name becomes configfile first. False when no name is known.
    bool configfile_create(std::optional<std::string> sfilename = std::nullopt);
    // True when configfile is a regular file; otherwise creates it when bcreateblank is
    // true. common::TypeError when there is no configfile.
    bool configfile_exists(bool bcreateblank = true);

    std::string _build_header() const;
    // The comment lines joined by LF, or none.
    std::optional<std::string> _parse_header() const;

    // Queries and comparisons (line_settings_queries.cpp): none changes the store.

    // The options themselves, in order, so later changes show through.
    const OptionMap& items() const noexcept { return *settings; }
    // Exact names: case and blanks count.
    bool has_option(std::string_view option) const;
    // Whether some option holds a value equal to value (1 finds true and 1.0, never "1").
    bool has_value(const Value& value) const;
    // An option read as a truth value; a missing option answers default_value unchanged, in
    // its own kind. Text, lower-cased: empty is false; then "false", "no", "off", "0" are
    // false and, when strict, "true", "yes", "on", "1" true and any other text default_value;
    // when not strict any other text is true. Other values answer their truth.
    bool get_bool(std::string_view option, bool default_value = false, bool strict = false) const;
    Value get_bool(std::string_view option, Value default_value, bool strict = false) const;
    // The stored value; common::KeyError "Option not found: 'name'" when there is none.
    const Value& operator[](std::string_view option) const;

    // Listings in order. A null query lists every entry; any other query lists the entries in
    // whose text (str_) the query's text occurs, case-sensitively. list_settings searches the
    // line "name=value text" and also lists an entry whose name or value equals the query.
    std::vector<std::string> list_options(const Value& ssearch_query = Value()) const;
    std::vector<Value> list_values(const Value& ssearch_query = Value()) const;
    std::vector<OptionMap::Entry> list_settings(const Value& ssearch_query = Value()) const;

    // True when at least one option is held.
    explicit operator bool() const noexcept;
    // LineSettings('file', {'name': 'value'}); '<No File>' without a file name.
    std::string repr() const;
    // The printable form of the options.
    std::string str() const;

    // NoValue gives this store's options; a store or mapping its own, not a copy, so the
    // answer lives only as long as its operand. common::TypeError
    // "Expecting LineSettings or LineSettings.settings, got: int" for anything else.
    ComparedOptions _as_comparable(const Comparand& other = NoValue) const;
    // (this store's options, other) when other2 is NoValue, else (other, other2).
    std::pair<ComparedOptions, ComparedOptions> _get_compare_args(const Comparand& other,
                                                                  const Comparand& other2 = NoValue) const;
    // With one operand this store is compared with it; with two, they with each other.
    // The same option names, in any order.
    bool compare_opts(const Comparand& settings1, const Comparand& settings2 = NoValue) const;
    // The same distinct values, and each option of the first side equal on the second;
    // not symmetric: options only the second side holds count only as values.
    bool compare_vals(const Comparand& settings1, const Comparand& settings2 = NoValue) const;
    // The same number of options, the same names and equal values: what is_saved asks of
    // the file's options. Lists and mappings among the values are compared, never refused.
    bool compare_settings(const Comparand& settings1, const Comparand& settings2 = NoValue) const;

    // compare_settings with other; != is its negation. A value that holds no mapping is the
    // type failure of _as_comparable.
    bool operator==(const Comparand& other) const;
    // By the number of options alone; <= and >= also answer true for equal content. An
    // operand that is neither a store nor a mapping is an lsCompareError.
    bool operator<(const Comparand& other) const;
    bool operator>(const Comparand& other) const;
    bool operator<=(const Comparand& other) const;
    bool operator>=(const Comparand& other) const;

    // "# Configuration for (.+)": a header line naming an application.
    static const std::regex& confpat();

    // Whole-store operations (line_settings_copies.cpp). None writes the settings file.

    // An independent store with the same file name, name, version, header and options, in
    // order; nothing is read or written.
    LineSettings copy() const;
    // Stores every pair of other under its name, in its order, values as they are (null
    // stays null); names are refused as set() refuses them, and the pairs stored before a
    // refused one stay. A value that holds no mapping is a common::TypeError
    // "Expecting LineSettings or items() method, got: int". Answers this store.
    LineSettings& merge(const LineSettings& other);
    LineSettings& merge(const OptionMap& other);
    LineSettings& merge(const Value& other);
    // Merges the options of the file at filename, read by a store built as from_file builds
    // one (with this store's name, version and header where none is given). Nothing there:
    // this store unchanged, or, when not optional, common::FileNotFoundError
    // "Missing non-optional config file: NAME". The failures of building that store pass.
    LineSettings& add_file(const FileChoice& filename, bool optional = true,
                           std::optional<std::string> add_name = std::nullopt,
                           std::optional<std::string> add_version = std::nullopt,
                           std::optional<Header> add_header = std::nullopt);
    // No options at all; answers true.
    bool clear();
    // Every option, or every listed one that is held, takes empty text; answers true.
    bool clear_values();
    bool clear_values(const std::vector<std::string>& lst_options);
    // Takes the options out; true when every name was held (an empty list is true).
    bool remove(std::string_view option);
    bool remove(const std::vector<std::string>& options);
    // Whether the file holds the same options with equal values as memory; no file counts
    // as no options.
    bool is_saved() const;

    // Writes a snapshot of the five fields to spicklefile, or beside the settings file under
    // its name with every ".conf" as ".pkl" (none when the name holds no ".conf", so the
    // settings file is never written over). A temporary file takes the old snapshot's place
    // only when whole. False, instead of any failure.
    bool save_pickle(std::optional<std::string> spicklefile = std::nullopt) const;
    // Reads the snapshot that save_pickle writes, checks all of it, then takes over its five
    // fields, its options as a new mapping. Answers a second store holding the same fields
    // and sharing that mapping with this one, so an option changed through either is seen by
    // both; nothing, with this store unchanged, instead of any failure.
    std::optional<LineSettings> load_pickle(std::optional<std::string> spicklefile = std::nullopt);

    // The settings file's name, read and written as it stands: nothing is looked up or read.
    const std::optional<std::string>& filename() const noexcept { return configfile; }
    void filename(std::optional<std::string> file) { configfile = std::move(file); }
    // The constructor under another name.
    static LineSettings from_file(FileChoice filename = {}, std::optional<std::string> name = std::nullopt,
                                  std::optional<std::string> version = std::nullopt,
                                  std::optional<Header> header = std::nullopt);
    // "4.0.1".
    static std::string_view ls_version();

    // For tests: the file operations to use from now on.
    void set_file_system(FileSystem& files) noexcept { files_ = &files; }

    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<Header> header;
    std::optional<std::string> configfile;
    // Never null. Two stores share one mapping only after load_pickle; copying a store
    // copies its options, and clear() gives the store a new mapping of its own.
    std::shared_ptr<OptionMap> settings = std::make_shared<OptionMap>();


private:
    struct SharingOptions {};
    // The five fields of source, sharing its mapping of options; nothing is read.
    LineSettings(SharingOptions, const LineSettings& source);

    FileSystem* files_ = &real_file_system();
};

}  // namespace settings_files
