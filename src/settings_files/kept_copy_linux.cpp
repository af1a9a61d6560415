#include "settings_files/kept_copy_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/descriptor_posix.h"
#include "common/logging.h"
#include "common/repr.h"
#include "settings_files/file_io_linux.h"
#include "settings_files/pending_file_linux.h"
#include "settings_files/pending_names.h"

namespace settings_files {

namespace {

using common::Descriptor;

// Whether two open regular files hold the same bytes.
bool same_content(int first, int second, const std::string& shown_path) {
    struct stat first_status {};
    struct stat second_status {};
    if (fstat(first, &first_status) != 0 || fstat(second, &second_status) != 0) {
        throw_os_error(errno, shown_path);
    }
    if (first_status.st_size != second_status.st_size) {
        return false;
    }
    char first_bytes[65536];
    char second_bytes[sizeof first_bytes];
    for (off_t offset = 0; offset < first_status.st_size;) {
        const ssize_t count = pread(first, first_bytes, sizeof first_bytes, offset);
        if (count <= 0 || pread(second, second_bytes, static_cast<std::size_t>(count), offset) != count) {
            return false;  // read again whole when the copy is put back
        }
        if (std::memcmp(first_bytes, second_bytes, static_cast<std::size_t>(count)) != 0) {
            return false;
        }
        offset += count;
    }
    return true;
}

// The file at a kept copy's name, opened for reading without following a link there, when it is
// a regular file (`status` then holds its status); -1 for anything else.
int open_regular_copy(const std::string& path, struct stat& status) {
    Descriptor copy(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (copy.get() < 0 || fstat(copy.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    return copy.release();
}

}  // namespace

bool is_own_mount_point(int file, const std::string& target) {
    struct statx status {};
    if (statx(file, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &status) == 0 &&
        (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    // A kernel before 5.8 tells no mount roots: a file on another device than its folder is one.
    const std::string folder = folder_part(target);
    struct stat own {};
    struct stat folder_status {};
    return fstat(file, &own) == 0 && stat(folder.empty() ? "." : folder.c_str(), &folder_status) == 0 &&
           own.st_dev != folder_status.st_dev;
}

std::string kept_copy_path(const std::string& target) {
    return folder_part(target) + kept_copy_name(name_part(target));
}

int open_kept_copy(const std::string& target, const struct stat& file) {
    struct stat status {};
    Descriptor copy(open_regular_copy(kept_copy_path(target), status));
    if (copy.get() < 0 || status.st_nlink != 1 || status.st_uid != file.st_uid ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return -1;
    }
    return copy.release();
}

int make_kept_copy(int file, const struct stat& file_status, const std::string& target, const std::string& shown_path) {
    struct stat model = file_status;
    model.st_mode = (file_status.st_mode & ~mode_t{07777}) | (file_status.st_mode & 0755);
    LinuxPendingFile copy(kept_copy_path(target), &model, PendingTarget::own_name);
    read_to_end(file, shown_path, [&copy](std::string_view piece) { copy.write(piece); });
    copy.keep_times(file_status);
    Descriptor reader(copy.duplicate_descriptor());
    copy.commit();
    return reader.release();
}

void remove_kept_copy(const std::string& target) {
    const std::string path = kept_copy_path(target);
    if (unlink(path.c_str()) == 0 || errno == ENOENT) {
        sync_folder(folder_part(target));
        return;
    }
    const int failure = errno;
    // A copy left standing would later be put back over the newer content: writable by its
    // group, it is no save's own any more.
    struct stat status {};
    const Descriptor copy(open_regular_copy(path, status));
    const bool disowned = copy.get() >= 0 && fchmod(copy.get(), (status.st_mode & 07777) | S_IWGRP) == 0;
    common::get_logger("settings_files")
        .warning("The file holds its whole content, but its kept copy %s could not be removed: %s%s",
                 common::repr(path).c_str(), std::strerror(failure),
                 disowned ? "; it is left writable by its group, so that no load puts it back" : "");
}

void resolve_left_copy(int file, const struct stat& file_status, const std::string& target,
                       const std::string& shown_path) {
    const Descriptor copy(open_kept_copy(target, file_status));
    if (copy.get() < 0) {
        return;
    }
    if (!same_content(copy.get(), file, shown_path)) {
        overwrite_with(copy.get(), file, shown_path);
    }
    remove_kept_copy(target);
}

}  // namespace settings_files
