/*
 * Replaces a file's content through a pending file, with a backup copy of the old content kept
 * meanwhile. A scope object opens both, then commits the new text or drops it, and removes the
 * backup either way; a wrapper function runs these steps around a caller's writing callback.
 * Entering and leaving share a flag that tells whether anything is open, which the destructor
 * reads to clean up after an early exit.
 */
#include "settings_files/backed_up_writer.h"

#include <utility>

#include "common/error.h"

namespace settings_files {

namespace {

constexpr std::string_view default_pattern = "{}~";

[[noreturn]] void throw_bad_field(std::string_view field) {
    throw common::ValueError("Backup name patterns take the file name alone, as {} or {0}: got {" + std::string(field) +
                             "}");
}

}  // namespace

TextOutput::TextOutput(std::unique_ptr<PendingFile> file, TextFileFormat format)
    : file_(std::move(file)), format_(format) {}

void TextOutput::write(std::string_view text) {
    file_->write(encode_file_text(text, format_));
}

void TextOutput::commit() {
    file_->commit();
}

// Scans left to right, looking one character ahead for a doubled brace. With the file name a, the
// pattern {{{}}} gives {a}: the first pair becomes one brace, the field becomes the name, and the
// last pair becomes the closing brace.
std::string backup_name(std::string_view pattern, std::string_view filename) {
    std::string name;
    int automatic_fields = 0;
    bool manual_fields = false;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char current = pattern[at];
        const bool doubled = at + 1 < pattern.size() && pattern[at + 1] == current;
        if (current == '}') {
            if (!doubled) {
                throw common::ValueError("Single '}' encountered in format string");
            }
            name += '}';
            ++at;
        } else if (current == '{' && doubled) {
            name += '{';
            ++at;
        } else if (current == '{') {
            const std::size_t close = pattern.find('}', at + 1);
            if (close == std::string_view::npos) {
                throw common::ValueError("Single '{' encountered in format string");
            }
            std::string_view field = pattern.substr(at + 1, close - at - 1);
            // {!s} shrinks to an empty field and {0!s} to 0, so both pass the checks below.
            if (field.size() >= 2 && field.substr(field.size() - 2) == "!s") {
                field.remove_suffix(2);  // the text form, which a name already is
            }
            // Automatic fields are counted but 0 is only flagged, so {0}{0} repeats the name while
            // {}{} is refused.
            if (field.empty()) {
                ++automatic_fields;
            } else if (field == "0") {
                manual_fields = true;
            } else {
                throw_bad_field(pattern.substr(at + 1, close - at - 1));
            }
            if (automatic_fields > 1) {
                throw common::ValueError("Backup name patterns have one argument: a second {} asks for another");
            }
            if (automatic_fields > 0 && manual_fields) {
                throw common::ValueError("cannot switch from automatic field numbering to manual field specification");
            }
            name += filename;
            // Resumes after the closing brace, which the loop would otherwise take for a lone one.
            at = close;
        } else {
            name += current;
        }
    }
    return name;
}

BackedUpWriter::BackedUpWriter(std::string filename, std::optional<std::string> fmt, FileSystem& files)
    : filename(std::move(filename)),
      fmt(fmt && !fmt->empty() ? std::move(*fmt) : std::string(default_pattern)),
      files_(&files) {}

BackedUpWriter::~BackedUpWriter() {
    if (!left_) {
        try {
            roll_back();
        } catch (...) {
            // Nowhere to report it: write_backed_up, which leaves explicitly, does.
        }
    }
}

TextOutput& BackedUpWriter::enter() {
    const std::string backup = backup_name(fmt, filename);
    // First, so that what is no regular file fails before its backup is read.
    std::unique_ptr<PendingFile> pending = files_->create_beside(filename);
    if (files_->copy_with_metadata(filename, backup)) {
        filename_backup = backup;
    }
    file = std::make_unique<TextOutput>(std::move(pending), system_text_format());
    // Set last: if a step above throws, nothing counts as entered, and neither leave() nor the
    // destructor acts.
    left_ = false;
    return *file;
}

void BackedUpWriter::leave(std::exception_ptr failure) {
    if (left_) {
        return;  // not entered, or left already: nothing is open
    }
    // Marked before the work, so a commit or deletion that throws is not followed by a second
    // rollback in the destructor.
    left_ = true;
    if (!failure) {
        try {
            file->commit();
        } catch (...) {
            // The file is as it was: the commit is all or nothing.
            failure = std::current_exception();
            roll_back();
            std::rethrow_exception(failure);
        }
        file.reset();
        // Only after the commit, so the old content stays available until the new is in place. A
        // deletion that fails here is thrown although the new content already stands.
        remove_backup();
        return;
    }
    roll_back();
}

void BackedUpWriter::roll_back() {
    file.reset();  // drops the new content; the file itself was never written
    remove_backup();
}

void BackedUpWriter::remove_backup() {
    if (!filename_backup) {
        return;
    }
    try {
        files_->remove_file(*filename_backup);
    } catch (const common::FileNotFoundError&) {
        // Gone already, taken by another save of the same file at the same time: removed.
    }
}

void write_backed_up(const std::string& filename, const std::function<void(TextOutput&)>& write,
                     std::optional<std::string> fmt, FileSystem& files) {
    BackedUpWriter writer(filename, std::move(fmt), files);
    TextOutput& stream = writer.enter();
    std::exception_ptr failure;
    try {
        write(stream);
    } catch (...) {
        // Kept rather than passed on at once, so that leave() runs outside the destructor and its
        // own failure can reach the caller.
        failure = std::current_exception();
    }
    writer.leave(failure);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace settings_files
