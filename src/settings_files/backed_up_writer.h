#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "settings_files/file_system.h"
#include "settings_files/file_text.h"

namespace settings_files {

// The stream a backed-up writer opens: text with LF line ends in, the system's text encoding
// and line ends out. Each write holds whole characters.
class TextOutput {
public:
    TextOutput(std::unique_ptr<OutputFile> file, TextFileFormat format);

    // common::ValueError when a character has no form in the encoding.
    void write(std::string_view text);
    void close();

private:
    std::unique_ptr<OutputFile> file_;
    TextFileFormat format_;
};

// The backup's name: the pattern with its replacement fields ("{}", "{0}", also with "!s")
// filled with the file name, "{{" and "}}" written as single braces. The file name is the
// pattern's one argument: a named field, another index, a second "{}", a format spec or a
// lone brace is a common::ValueError.
std::string backup_name(std::string_view pattern, std::string_view filename);

// Replaces the whole content of one file, keeping the old content at a backup name until the
// new content is written. Calling order: construct, enter(), write to the stream, leave()
// with the writing's outcome; leave() runs exactly when enter() succeeded. write_backed_up
// below runs all of it and is the way to use it: a destructor cannot report a failed restore.
class BackedUpWriter {
public:
    // Touches no file. An empty or missing pattern is "{}~": the file's name with "~".
    explicit BackedUpWriter(std::string filename, std::optional<std::string> fmt = std::nullopt,
                            FileSystem& files = real_file_system());
    // Entered and not left: rolls back as leave() would after a failed writing, reporting
    // nothing.
    ~BackedUpWriter();
    BackedUpWriter(const BackedUpWriter&) = delete;
    BackedUpWriter& operator=(const BackedUpWriter&) = delete;

    // Copies the file with its metadata to the backup name (no backup when the file is
    // missing), then opens the file empty for writing. A bad pattern, or a copy failing for
    // another reason than a missing file (the pattern naming the file itself among them),
    // fails before the file is touched.
    TextOutput& enter();
    // `failure` is null when the writing succeeded. Closes the stream, then deletes the
    // backup, or after a failed writing moves it back over the file (or deletes the new file
    // when there was no backup). A failed close after a successful writing counts as a
    // failed writing: the backup is restored and the close's failure thrown. A failure of
    // restoring is thrown in place of the writing's; the writing's own failure is not thrown
    // here, the caller passes it on.
    void leave(std::exception_ptr failure);

    std::string filename;
    std::string fmt;
    std::unique_ptr<TextOutput> file;
    std::optional<std::string> filename_backup;

private:
    void roll_back();

    FileSystem* files_;
    bool left_ = true;
};

// Runs a backed-up writer around `write`: after a failure of `write`, the file holds its old
// content again (or is gone when it had none) and the failure is thrown on.
void write_backed_up(const std::string& filename, const std::function<void(TextOutput&)>& write,
                     std::optional<std::string> fmt = std::nullopt, FileSystem& files = real_file_system());

}  // namespace settings_files
