#pragma once

#include <sys/types.h>

#include <cstddef>

#include "common/scoped_override.h"

namespace settings_files {

// The system calls with which a pending file on Linux makes its temporary file, names an
// unnamed one and writes its bytes. Tests put their own in place to refuse unnamed files, to
// fail the naming as a system without /proc does, or to look at the file at every write.
class PendingCalls {
public:
    virtual ~PendingCalls() = default;
    // As open(2): O_TMPFILE and a folder for an unnamed file, O_CREAT | O_EXCL for a named one.
    virtual int open_file(const char* path, int flags, mode_t mode);
    // Gives the unnamed file open on `descriptor` the name `name`: 0, or -1 with errno set.
    virtual int name_file(int descriptor, const char* name);
    // As write(2).
    virtual ssize_t write_file(int descriptor, const void* bytes, std::size_t count);
};

// The calls in use: the system's own, or those of the innermost ScopedPendingCalls.
PendingCalls& pending_calls();

// For tests: makes pending files use `calls` while alive. Nests like a scope.
class ScopedPendingCalls : public common::ScopedOverride<PendingCalls*> {
public:
    explicit ScopedPendingCalls(PendingCalls& calls);
};

}  // namespace settings_files
