#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace settings_files {

// A temporary file beside a target that takes the target's place at commit. Until then the
// target is untouched; a pending file dropped without commit removes itself.
class PendingFile {
public:
    virtual ~PendingFile() = default;
    virtual void write(std::string_view bytes) = 0;
    // Flushes to disk, closes, and renames over the target.
    virtual void commit() = 0;
};

// The file operations of the settings stores. Paths are UTF-8 texts. Failures are
// common::FileNotFoundError or common::OSError, with the system's reason and the path.
// Tests wrap the real one to inject faults.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Follows links. A missing name, or one whose folder is missing, is no regular file; a name the
    // system fails to examine for another reason fails with common::OSError.
    virtual bool is_regular_file(const std::string& path) const = 0;
    // The whole content of a regular file. Anything else fails at once, without waiting on
    // it or reading it: "Not a regular file: ..." for a FIFO or a device, the system's own
    // failure for a folder.
    virtual std::string read_bytes(const std::string& path) const = 0;
    // Only a regular file or a missing name can be a target ("Not a regular file: ..." at
    // once otherwise); links are followed to the file they name, which is replaced.
    virtual std::unique_ptr<PendingFile> create_beside(const std::string& target) = 0;

    // The operations of backed-up writing. Each has the real one as its default, so a fake
    // overrides only the one it breaks.

    // Copies the bytes, the permission bits and the access and modification times of the
    // regular file `from` over `to`, which is replaced whole at once, as a pending file
    // would replace it. Answers false, copying nothing, when `from` is missing; every other
    // failure is thrown, a missing folder of `to` among them. common::OSError, before
    // anything is written, when both name the same file or `from` is no regular file.
    virtual bool copy_with_metadata(const std::string& from, const std::string& to);
    // common::FileNotFoundError when nothing of that name exists.
    virtual void remove_file(const std::string& path);
};

FileSystem& real_file_system();

// Replaces the whole file at once: on any failure the old file, or its absence, stays.
void replace_file_contents(FileSystem& files, const std::string& path, std::string_view bytes);

}  // namespace settings_files
