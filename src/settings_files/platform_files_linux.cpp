#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/descriptor_posix.h"
#include "common/error.h"
#include "common/executable_path.h"
#include "common/repr.h"
#include "settings_files/file_io_linux.h"
#include "settings_files/pending_file_linux.h"
#include "settings_files/platform_files.h"

namespace settings_files {

using common::Descriptor;

std::string read_whole_file(const std::string& path) {
    const Descriptor file(open_for_reading(path));
    if (file.get() < 0) {
        throw_os_error(errno, path);
    }
    regular_file_status(file.get(), path);
    std::string bytes;
    read_to_end(file.get(), path, [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

std::unique_ptr<PendingFile> create_pending_file(const std::string& target) {
    return std::make_unique<LinuxPendingFile>(target);
}

bool copy_file_with_metadata(const std::string& from, const std::string& to) {
    const Descriptor source(open_for_reading(from));
    if (source.get() < 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw_os_error(errno, from);
    }
    const struct stat source_status = regular_file_status(source.get(), from);
    // The copy takes the place of what `to` names: were it the file itself, the file would
    // then be deleted as its own backup.
    struct stat target_status {};
    if (stat(to.c_str(), &target_status) == 0 && target_status.st_dev == source_status.st_dev &&
        target_status.st_ino == source_status.st_ino) {
        throw common::OSError(common::repr(from) + " and " + common::repr(to) + " are the same file");
    }
    LinuxPendingFile copy(to, &source_status);
    read_to_end(source.get(), from, [&copy](std::string_view piece) { copy.write(piece); });
    copy.keep_times(source_status);
    copy.commit();
    return true;
}

void remove_existing_file(const std::string& path) {
    if (unlink(path.c_str()) != 0) {
        throw_os_error(errno, path);
    }
}

std::string program_folder() {
    const std::string path = common::executable_path();
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace settings_files
