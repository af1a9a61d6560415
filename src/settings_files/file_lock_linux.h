#pragma once

#include <chrono>
#include <string>

#include "common/scoped_override.h"

namespace settings_files {

// The locks that keep a save writing a file in place apart from its loads: the save holds the
// file's lock exclusively for its whole write, a load holds it shared while it reads. Locks
// belong to one open file (flock), so one process's two opens of a file exclude each other too.
enum class FileLock { shared, exclusive };

// Takes the lock on the open file, waiting at most the lock limit, past which it fails with
// common::OSError naming `path`. False, with errno set, where the file system keeps no such locks.
bool lock_file(int descriptor, FileLock kind, const std::string& path);

// How long a load or a save waits for the lock of a file that another process holds.
std::chrono::milliseconds current_lock_limit();

// For tests: another lock limit while alive. Nests like a scope.
class ScopedLockLimit : public common::ScopedOverride<std::chrono::milliseconds> {
public:
    explicit ScopedLockLimit(std::chrono::milliseconds limit);
};

}  // namespace settings_files
