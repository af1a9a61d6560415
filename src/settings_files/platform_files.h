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
bool copy_file_with_metadata(const std::string& from, const std::string& to);
void remove_existing_file(const std::string& path);

// The failure of a load or a save whose file is there but is no regular file (a FIFO, a
// device): loads never read such a thing, saves never replace it nor write into it.
[[noreturn]] void throw_not_regular_file(const std::string& path);

// The folder that holds the running program, as UTF-8 text.
std::string program_folder();

}  // namespace settings_files
