#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

// What the Linux settings files share: failures as the stores report them, paths cut into
// folder and name, links followed as an open would follow them, whole reads and writes.
namespace settings_files {

// "[Errno N] reason: 'path'": common::FileNotFoundError for ENOENT, common::OSError otherwise.
[[noreturn]] void throw_os_error(int error, const std::string& path);

// The folder of a path with its final slash, "" for a bare name; and the name after it.
std::string folder_part(const std::string& path);
std::string name_part(const std::string& path);
// The folder of a path as a path to open: "." for a bare name.
std::string folder_to_open(const std::string& path);

// The file that an open for writing of `path` would reach: links followed, the last one to a
// target that may not exist yet. ELOOP past the kernel's own limit of links. A link in a sticky
// folder that others may write is followed only when it is this user's or the folder owner's;
// any other fails with common::OSError naming it.
std::string resolved_target(const std::string& path);

// Opens a file for reading without waiting (opening a FIFO would wait for a writer) and without
// following a link: -1 with ELOOP for one. A load opens the path resolved_target() answered.
int open_for_reading(const std::string& path);
// The status of an open file that must be a regular one: a folder fails as reading it would,
// anything else as no regular file (a FIFO, or a device such as /dev/zero, read without end).
struct stat regular_file_status(int descriptor, const std::string& path);
// Reads a regular file from its first byte to its end, wherever the descriptor stands, handing
// each piece to `take`; through the settings files' calls (file_calls_linux.h).
void read_to_end(int descriptor, const std::string& path, const std::function<void(std::string_view)>& take);
// Writes every byte through the settings files' calls, going on after a write that an interrupt
// cut short.
void write_all(int descriptor, std::string_view bytes, const std::string& path);

// Copies what `from` holds from its first byte on to `to`, from where `to` stands.
void copy_from_start(int from, int to, const std::string& path);
// Writes what `source` holds over the open file from its first byte, cuts the file to the
// source's length and syncs it: a file that no rename can replace gets its new content so.
void overwrite_with(int source, int file, const std::string& path);

// Syncs a folder's entries ("" is the working folder), as far as the system lets it.
void sync_folder(const std::string& folder);

}  // namespace settings_files
