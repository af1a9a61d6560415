#pragma once

// The system calls behind the real file system and the program's folder, one file per
// platform (platform_files_linux.cpp, platform_files_windows.cpp).

#include <memory>
#include <string>

#include "settings_files/file_system.h"

namespace settings_files {

std::string read_whole_file(const std::string& path);
std::unique_ptr<PendingFile> create_pending_file(const std::string& target);

// Backed-up writing (FileSystem's operations of the same names).
void copy_file_with_metadata(const std::string& from, const std::string& to);
std::unique_ptr<OutputFile> open_output_file(const std::string& path);
void remove_existing_file(const std::string& path);
void rename_file_over(const std::string& from, const std::string& to);

// The failure of a save whose target is there but is no regular file (a FIFO, a device):
// saves never replace such a thing, nor write into it.
[[noreturn]] void throw_not_regular_file(const std::string& path);

// The folder that holds the running program, as UTF-8 text.
std::string program_folder();

}  // namespace settings_files
