/*
 * Forwards each file operation to one system call through virtual methods, so that a test's object
 * can stand in. Callers go through file_calls(), which looks for a replacement anew on every call
 * and otherwise answers one shared plain FileCalls.
 */
#include "settings_files/file_calls_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace settings_files {

namespace {

// A reference to the slot itself, so that ScopedFileCalls can hand it to ScopedOverride; null
// means that no replacement is in place.
FileCalls*& active_calls() {
    static FileCalls* calls = nullptr;
    return calls;
}

}  // namespace

int FileCalls::open_file(const char* path, int flags, mode_t mode) {
    return open(path, flags, mode);
}

int FileCalls::name_file(int descriptor, const char* name) {
    // The open file's entry under /proc stands for the file itself, which has no name to link.
    const std::string open_file = "/proc/self/fd/" + std::to_string(descriptor);
    // Without AT_SYMLINK_FOLLOW the link would be made to the /proc entry, itself a symbolic link.
    return linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}

ssize_t FileCalls::write_file(int descriptor, const void* bytes, std::size_t count) {
    return write(descriptor, bytes, count);
}

ssize_t FileCalls::read_file(int descriptor, void* bytes, std::size_t count, off_t offset) {
    return pread(descriptor, bytes, count, offset);
}

FileCalls& file_calls() {
    static FileCalls system_calls;
    FileCalls* const calls = active_calls();
    return calls != nullptr ? *calls : system_calls;
}

ScopedFileCalls::ScopedFileCalls(FileCalls& calls) : ScopedOverride(active_calls(), &calls) {}

}  // namespace settings_files
