#pragma once

#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "settings_files/common_base.h"
#include "settings_files/file_system.h"
#include "settings_files/ls_errors.h"
#include "settings_files/no_value.h"
#include "settings_files/option_map.h"
#include "settings_files/value.h"
#include "settings_files/value_codec.h"

namespace settings_files {

// The package version, "__version__" to the settings files' users.
inline constexpr std::string_view package_version = "4.0.1";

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

    // "# Configuration for (.+)": a header line naming an application.
    static const std::regex& confpat();

    // For tests: the file operations to use from now on.
    void set_file_system(FileSystem& files) noexcept { files_ = &files; }

    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<Header> header;
    std::optional<std::string> configfile;
    OptionMap settings;

private:
    bool set_text_option(std::string_view soption, Value value);

    FileSystem* files_ = &real_file_system();
};

}  // namespace settings_files
