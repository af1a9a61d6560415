#pragma once

#include <sys/types.h>

#include <cstddef>

#include "common/scoped_override.h"

namespace settings_files {

// The system calls with which the settings files on Linux are read, and with which a pending file
// makes its temporary file, names an unnamed one and writes its bytes. Tests put their own in
// place to refuse unnamed files, to fail the naming as a system without /proc does, to look at
// the file at every write, or to hold a read back as a busy machine may.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    // As open(2): O_TMPFILE and a folder for an unnamed file, O_CREAT | O_EXCL for a named one.
    virtual int open_file(const char* path, int flags, mode_t mode);
    // Gives the unnamed file open on `descriptor` the name `name`: 0, or -1 with errno set.
    virtual int name_file(int descriptor, const char* name);
    // As write(2).
    virtual ssize_t write_file(int descriptor, const void* bytes, std::size_t count);
    // As pread(2).
    virtual ssize_t read_file(int descriptor, void* bytes, std::size_t count, off_t offset);
};

// The calls in use: the system's own, or those of the innermost ScopedFileCalls.
FileCalls& file_calls();

// For tests: makes the settings files use `calls` while alive. Nests like a scope.
class ScopedFileCalls : public common::ScopedOverride<FileCalls*> {
public:
    explicit ScopedFileCalls(FileCalls& calls);
};

}  // namespace settings_files
