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
// and line ends out, gathered in a pending file beside the target. Each write holds whole
// characters.
class TextOutput {
public:
    TextOutput(std::unique_ptr<PendingFile> file, TextFileFormat format);

    // common::ValueError when a character has no form in the encoding.
    void write(std::string_view text);
    // Puts what was written in the target's place, whole (PendingFile::commit).
    void commit();

private:
    std::unique_ptr<PendingFile> file_;
    TextFileFormat format_;
};

// The backup's name: the pattern with its replacement fields ("{}", "{0}", also with "!s")
// filled with the file name, "{{" and "}}" written as single braces. The file name is the
// pattern's one argument: a named field, another index, a second "{}", a format spec or a
// lone brace is a common::ValueError.
std::string backup_name(std::string_view pattern, std::string_view filename);

// Replaces the whole content of one file, keeping the old content at a backup name until the
// new content is written. The new content goes to a pending file that takes the file's place
// only once it is complete and on disk, so the file at the name is at every moment the old
// document or the new one, whatever ends the process. Calling order: construct, enter(), write
// to the stream, leave() with the writing's outcome; leave() runs exactly when enter()
// succeeded. write_backed_up below runs all of it and is the way to use it: a destructor
// cannot report a failure.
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

    // Makes the pending file (the file must be a regular file or missing; links lead to the
    // file they name), then copies the file with its metadata to the backup name: no backup
    // when the file is missing. A bad pattern, or a copy failing for another reason than a
    // missing file (the backup's folder missing, the pattern naming the file itself), fails
    // with the file untouched.
    TextOutput& enter();
    // `failure` is null when the writing succeeded. Then the new content takes the file's
    // place and the backup is deleted (one already gone counts as deleted: another save of
    // the same file may have taken it); a failure of that commit counts as a failed writing
    // and is thrown. After a failed writing the file was never touched: the new content is
    // dropped and the backup deleted, and a failure of that deletion is thrown in place of
    // the writing's. The writing's own failure is not thrown here, the caller passes it on.
    void leave(std::exception_ptr failure);

    std::string filename;
    std::string fmt;
    std::unique_ptr<TextOutput> file;
    std::optional<std::string> filename_backup;

private:
    void roll_back();
    // A backup that is gone already counts as removed.
    void remove_backup();

    FileSystem* files_;
    bool left_ = true;
};

// Runs a backed-up writer around `write`: after a failure of `write`, the file holds its old
// content again (or is gone when it had none) and the failure is thrown on.
void write_backed_up(const std::string& filename, const std::function<void(TextOutput&)>& write,
                     std::optional<std::string> fmt = std::nullopt, FileSystem& files = real_file_system());

}  // namespace settings_files
