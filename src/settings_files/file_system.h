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
    // Follows links; a name the system cannot examine is no regular file.
    virtual bool is_regular_file(const std::string& path) const = 0;
    virtual std::string read_bytes(const std::string& path) const = 0;
    virtual std::unique_ptr<PendingFile> create_beside(const std::string& target) = 0;
};

FileSystem& real_file_system();

// Replaces the whole file at once: on any failure the old file, or its absence, stays.
void replace_file_contents(FileSystem& files, const std::string& path, std::string_view bytes);

}  // namespace settings_files
