/*
 * Keeps named options in memory in the order of a settings file and moves them between that
 * mapping and the file. Construction settles the file name, creates a missing chosen file and then
 * loads it. Loading decodes and parses the file into a separate mapping and merges that into the
 * held one; saving renders the header, comment block and options to bytes, then replaces the file.
 * The setters take one name or a list of items and end in the text overload, where names are
 * checked and nulls replaced. Failures in setting and saving are wrapped so that the cause stays
 * attached.
 */
#include "settings_files/line_settings.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/error.h"
#include "common/format.h"
#include "common/utf.h"
#include "common/utf8_decoder.h"
#include "settings_files/file_text.h"
#include "settings_files/option_names.h"
#include "settings_files/platform_files.h"
#include "settings_files/settings_text.h"
#include "settings_files/text_whitespace.h"

namespace settings_files {

namespace {

constexpr const char* item_length_message = "Expecting list of tuples! [ (opt, val), ... ]";

std::optional<std::string> kept_if_not_empty(std::optional<std::string> text) {
    return text && !text->empty() ? std::move(text) : std::nullopt;
}

std::optional<LineSettings::Header> kept_if_not_empty(std::optional<LineSettings::Header> header) {
    if (!header) {
        return std::nullopt;
    }
    // Worked out before the move in the next line, which would leave nothing to test. Only the
    // outer text or list counts: a list holding one empty line is kept.
    const bool empty = std::visit([](const auto& held) { return held.empty(); }, *header);
    return empty ? std::nullopt : std::move(header);
}

// True when set() would store this option exactly as it stands, so a whole mapping of such
// options can become an empty store's settings at once.
bool stored_as_is(const OptionMap::Entry& option) {
    // A null fails here because set() must first turn it into empty text.
    return !option.second.is_null() && option.first.find('=') == std::string::npos &&
           blank_or_split_name_message(option.first) == nullptr;
}

std::string kind_message(const char* format, const Value& value) {
    const std::string_view kind = value.kind_name();
    // The kind name is a view that need not end in a zero byte, so the format takes its length as
    // an int precision ahead of the pointer.
    return common::format_printf(format, static_cast<int>(kind.size()), kind.data());
}

// The characters of a text, each as a text of its own.
std::vector<Value> characters_of(const std::string& text) {
    std::vector<Value> characters;
    std::size_t position = 0;
    // Steps by whole UTF-8 sequences: "aé" is three bytes and gives two texts, of one and two
    // bytes. The loop relies on the decoder reporting a length above zero.
    while (position < text.size()) {
        const std::size_t length = common::decode_utf8(text, position).length;
        characters.emplace_back(std::string_view(text).substr(position, length));
        position += length;
    }
    return characters;
}

// A value walked as a sequence: a text by its characters, a map by its keys.
std::vector<Value> elements_of(const Value& sequence) {
    switch (sequence.kind()) {
        case Kind::text:
            return characters_of(sequence.as_text());
        case Kind::list:
            return sequence.as_list().items;
        case Kind::tuple:
            return sequence.as_tuple().items;
        case Kind::map: {
            std::vector<Value> keys;
            for (const MapEntry& entry : sequence.as_map()) {
                keys.push_back(entry.key);
            }
            return keys;
        }
        default:
            throw common::TypeError(kind_message("'%.*s' object is not iterable", sequence));
    }
}

// One settings item as (name, value): a pair, or a name alone, whose value is null.
std::pair<Value, Value> name_and_value(const Value& item) {
    // For a map only the length is taken here, and elements stays empty, since its entries are
    // looked up by the keys 0 and 1. So {0: "a", 1: "b"} gives ("a", "b"), while {"a": "b"} passes
    // the length check and fails with KeyError "0". A text of two characters, "ab", also gives
    // ("a", "b").
    std::vector<Value> elements;
    std::size_t length = 0;
    if (item.is(Kind::map)) {
        length = item.as_map().size();
    } else if (item.is_text() || item.is(Kind::list) || item.is(Kind::tuple)) {
        elements = elements_of(item);
        length = elements.size();
    } else {
        throw common::TypeError(kind_message("object of type '%.*s' has no len()", item));
    }
    if (length != 1 && length != 2) {
        throw common::ValueError(item_length_message);
    }
    const auto element = [&](std::int64_t index) -> Value {
        if (!item.is(Kind::map)) {
            return elements[static_cast<std::size_t>(index)];
        }
        // A map is indexed by key.
        if (const Value* found = item.as_map().find(Value(index))) {
            return *found;
        }
        throw common::KeyError(std::to_string(index));
    };
    return {element(0), length == 2 ? element(1) : Value()};
}

}  // namespace

// The three texts must be in place before the body runs, because configfile_exists() may create
// the file and writes them into its header lines.
LineSettings::LineSettings(FileChoice sconfigfile, std::optional<std::string> app_name,
                           std::optional<std::string> app_version, std::optional<Header> comment_header)
    : name(kept_if_not_empty(std::move(app_name))),
      version(kept_if_not_empty(std::move(app_version))),
      header(kept_if_not_empty(std::move(comment_header))) {
    if (sconfigfile.is_null()) {
        configfile = common::path_to_utf8(common::path_from_utf8(program_folder()) / "config.conf");
    } else {
        configfile = preferred_file(sconfigfile);
        configfile_exists();
    }
    settings = std::make_shared<OptionMap>();
    load_file();
}

const Value& LineSettings::get(std::string_view soption) const {
    // Static, so that the reference returned for a missing option stays valid after the call.
    static const Value empty_text("");
    const Value* stored = settings->find(soption);
    return stored != nullptr ? *stored : empty_text;
}

// The default is for a missing option only: one stored with empty text answers that empty text.
Value LineSettings::get(std::string_view soption, Value default_value) const {
    const Value* stored = settings->find(soption);
    return stored != nullptr ? *stored : std::move(default_value);
}

bool LineSettings::set(std::string_view soption, Value value) {
    // Stands outside the guards below, so a refused name leaves as thrown, with nothing stored. A
    // failure while storing is wrapped twice instead: an lsValueError inside an lsSetError.
    check_option_name(soption);
    if (value.is_null()) {
        value = Value("");
    }
    try {
        try {
            settings->set(std::string(soption), std::move(value));
        } catch (...) {
            throw lsValueError(common::wrap_cause, std::current_exception());
        }
    } catch (...) {
        throw lsSetError(common::wrap_cause, std::current_exception());
    }
    return true;
}

// A tuple or map gets past the kind check only to be refused: with "=" among its elements or keys
// it raises the plain "=" message, otherwise an lsSetError carrying the AttributeError. Only a
// list reaches set_list().
bool LineSettings::set(const Value& soption, Value value) {
    if (soption.is_text()) {
        return set(std::string_view(soption.as_text()), std::move(value));
    }
    if (!soption.is(Kind::list) && !soption.is(Kind::tuple) && !soption.is(Kind::map)) {
        throw common::TypeError(kind_message("argument of type '%.*s' is not iterable", soption));
    }
    // "=" among the elements is refused before anything is set, outside the guard below.
    for (const Value& element : elements_of(soption)) {
        if (element == Value("=")) {
            throw lsSetError(no_equals_message);
        }
    }
    try {
        if (soption.is(Kind::list)) {
            return set_list(soption);
        }
        throw common::AttributeError(kind_message("'%.*s' object has no attribute 'replace'", soption));
    } catch (...) {
        throw lsSetError(common::wrap_cause, std::current_exception());
    }
}

bool LineSettings::set_list(const Value& lst_settings) {
    for (const Value& item : elements_of(lst_settings)) {
        if (!item.truth()) {
            continue;
        }
        // Unpacked outside the guard, so a wrong length or kind leaves set_list() as thrown; when
        // set() made the call, it wraps that failure in an lsSetError. The name is still a Value,
        // so the dynamic set() is used below, and a name that is itself a list comes back here.
        auto [option, value] = name_and_value(item);
        try {
            set(option, std::move(value));
        } catch (...) {
            throw lsSetError(common::wrap_cause, std::current_exception());
        }
    }
    return true;
}

// The option is set in memory before the save, and stays set when the save fails or answers false
// for want of a file name.
bool LineSettings::setsave(std::string_view soption, Value svalue) {
    try {
        set(soption, std::move(svalue));
        return save();
    } catch (...) {
        throw common::Error(common::wrap_cause, std::current_exception());
    }
}

bool LineSettings::setsave(const Value& soption, Value svalue) {
    try {
        set(soption, std::move(svalue));
        return save();
    } catch (...) {
        throw common::Error(common::wrap_cause, std::current_exception());
    }
}

// The new name is kept even when no regular file is found under it and the answer is false.
// Options go into the mapping that settings already points to, so a store sharing it sees them
// too.
bool LineSettings::load_file(std::optional<std::string> sfile) {
    if (!sfile && !configfile) {
        return false;
    }
    if (sfile) {
        configfile = std::move(sfile);
    }
    if (!files_->is_regular_file(*configfile)) {
        return false;
    }
    // The file is read and parsed in full before the held options change, so a failure to read or
    // decode leaves them as they were.
    OptionMap read = read_file_noset();
    // The usual start: nothing held yet and every option fit to keep. The table the reader
    // built is taken whole instead of being filled again option by option.
    if (settings->empty() && std::all_of(read.begin(), read.end(), stored_as_is)) {
        *settings = std::move(read);
        return true;
    }
    // Otherwise set() decides each one in file order, so the options before a refused name
    // stay set; they are moved in, and room for them all is made once.
    std::vector<OptionMap::Entry> entries = std::move(read).take_entries();
    settings->reserve(settings->size() + entries.size());
    for (auto& [option, value] : entries) {
        set(std::string_view(option), std::move(value));
    }
    return true;
}

bool LineSettings::reload_file() {
    if (!configfile) {
        return false;
    }
    // Loading merges, so an option deleted from the file since the last load stays in memory,
    // while one still in the file takes the file's value again.
    return load_file(configfile);
}

bool LineSettings::save(std::optional<std::string> sfile) {
    if (!sfile && !configfile) {
        return false;
    }
    // A name given here serves this call alone; configfile keeps its value, unlike in load_file()
    // and configfile_create().
    const std::string target = sfile ? *sfile : *configfile;
    const std::string header_line = _build_header();
    const std::optional<std::string> comment_block = _parse_header();
    try {
        // The whole content is encoded before the file is touched.
        const std::string bytes =
            encode_file_text(render_settings_text(header_line, comment_block, *settings), system_text_format());
        replace_file_contents(*files_, target, bytes);
    } catch (...) {
        throw lsSaveError(common::wrap_cause, std::current_exception());
    }
    return true;
}

OptionMap LineSettings::read_file_noset(std::optional<std::string> sfile) const {
    // Binds to whichever name applies without copying it. A given name wins even if no such file
    // exists: there is no falling back to configfile.
    const std::optional<std::string>& path = sfile ? sfile : configfile;
    if (!path || !files_->is_regular_file(*path)) {
        return OptionMap();
    }
    return parse_settings_text(decode_file_text(files_->read_bytes(*path), *system_text_format().codec));
}

bool LineSettings::configfile_create(std::optional<std::string> sfilename) {
    if (sfilename) {
        configfile = std::move(sfilename);
    }
    if (!configfile) {
        return false;
    }
    // An empty mapping is rendered in place of the held options, which stay in memory. A failure
    // here or in the write passes through without the lsSaveError that save() adds.
    const std::string text = render_settings_text(_build_header(), _parse_header(), OptionMap());
    replace_file_contents(*files_, *configfile, encode_file_text(text, system_text_format()));
    return true;
}

bool LineSettings::configfile_exists(bool bcreateblank) {
    if (!configfile) {
        throw common::TypeError("the settings store has no file name to look for");
    }
    if (files_->is_regular_file(*configfile)) {
        return true;
    }
    // With bcreateblank false the right side is not evaluated, so nothing is written.
    return bcreateblank && configfile_create();
}

std::string LineSettings::_build_header() const {
    std::string line = "# Configuration";
    if (name && !name->empty()) {
        line += " for " + *name;
        // A version is written only after a name: "App" and "2" give "# Configuration for App v.
        // 2", while "2" alone gives "# Configuration". Emptiness is tested again because the
        // fields are public and may have changed since construction.
        if (version && !version->empty()) {
            line += " v. " + *version;
        }
    }
    return line;
}

std::optional<std::string> LineSettings::_parse_header() const {
    if (!header) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    if (const auto* items = std::get_if<std::vector<std::string>>(&*header)) {
        lines = *items;
    } else {
        // Stripping the whole text first keeps line feeds at its ends from becoming comment lines.
        // A text of white space alone still gives one empty line, and so the block "# ".
        const std::string_view text = strip_white_space(std::get<std::string>(*header));
        std::size_t start = 0;
        for (;;) {
            const std::size_t line_feed = text.find('\n', start);
            // On the last line line_feed is npos, and substr cuts the oversized count to what
            // remains.
            lines.emplace_back(text.substr(start, line_feed - start));
            if (line_feed == std::string_view::npos) {
                break;
            }
            start = line_feed + 1;
        }
    }
    // Only an empty list gets here without lines, as the loop above always adds at least one.
    if (lines.empty()) {
        return std::nullopt;
    }
    std::string block;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            block += '\n';
        }
        const std::string_view trimmed = strip_leading_white_space(lines[i]);
        // A line already marked is not marked twice: "a", an empty line and "  #b" become "# a",
        // "# " and "#b".
        if (!trimmed.starts_with('#')) {
            block += "# ";
        }
        block += trimmed;
    }
    return block;
}

const std::regex& LineSettings::confpat() {
    // Compiled once, on the first call. The group takes everything after "for ", a version
    // included: "App v. 2" is captured whole. A bare "# Configuration" does not match.
    static const std::regex pattern("# Configuration for (.+)");
    return pattern;
}

}  // namespace settings_files
