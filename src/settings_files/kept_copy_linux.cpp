#include "settings_files/kept_copy_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/descriptor_posix.h"
#include "common/error.h"
#include "common/logging.h"
#include "common/repr.h"
#include "settings_files/file_io_linux.h"
#include "settings_files/pending_file_linux.h"
#include "settings_files/pending_names.h"
#include "settings_files/user_namespace_linux.h"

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

// Whether the status is that of a copy as a save makes it: a regular file with one link, of the
// file's owner, that neither its group nor others may write. An owner that may be somebody
// outside the user namespace tells nothing.
bool plausibly_saves_own(const struct stat& copy, const struct stat& file) {
    return S_ISREG(copy.st_mode) && copy.st_nlink == 1 && copy.st_uid == file.st_uid &&
           (copy.st_mode & (S_IWGRP | S_IWOTH)) == 0 && !may_be_unmapped_owner(file.st_uid);
}

// Whether nobody but the file's owner and root could have put a file at the copy's name: the
// folder is theirs, and nobody else may write it, or it is sticky, so that nobody else may move
// the owner's files in it.
bool folder_keeps_copies(const std::string& target, const struct stat& file) {
    struct stat status {};
    if (stat(folder_to_open(target).c_str(), &status) != 0) {
        return false;
    }
    return (status.st_uid == file.st_uid || status.st_uid == 0) &&
           ((status.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (status.st_mode & S_ISVTX) != 0);
}

// Whether this user may remove the copy: write and search rights on its folder, and in a sticky
// folder the copy's or the folder's ownership, or root's rights.
bool may_remove(const std::string& path, const struct stat& copy) {
    const std::string folder = folder_to_open(path);
    struct stat status {};
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 || stat(folder.c_str(), &status) != 0) {
        return false;
    }
    const uid_t user = geteuid();
    return (status.st_mode & S_ISVTX) == 0 || user == 0 || user == copy.st_uid || user == status.st_uid;
}

}  // namespace

bool is_own_mount_point(int file, const std::string& target) {
    struct statx status {};
    if (statx(file, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &status) == 0 &&
        (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    // A kernel before 5.8 tells no mount roots: a file on another device than its folder is one.
    struct stat own {};
    struct stat folder_status {};
    return fstat(file, &own) == 0 && stat(folder_to_open(target).c_str(), &folder_status) == 0 &&
           own.st_dev != folder_status.st_dev;
}

std::string kept_copy_path(const std::string& target) {
    return folder_part(target) + kept_copy_name(name_part(target));
}

int open_kept_copy(const std::string& target, const struct stat& file) {
    const std::string path = kept_copy_path(target);
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !plausibly_saves_own(status, file) || !folder_keeps_copies(target, file)) {
        return -1;
    }
    Descriptor copy(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (copy.get() < 0) {
        if (errno == ENOENT || errno == ELOOP) {
            return -1;  // gone since, or a link put in its place
        }
        // Reading the file instead could read a save's half-written content.
        throw common::OSError("The kept copy " + common::repr(path) + " of an unfinished save cannot be read: " +
                              std::strerror(errno));
    }
    if (fstat(copy.get(), &status) != 0 || !plausibly_saves_own(status, file)) {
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

std::string remove_kept_copy(const std::string& target) {
    const std::string path = kept_copy_path(target);
    if (unlink(path.c_str()) == 0 || errno == ENOENT) {
        sync_folder(folder_part(target));
        return "";
    }
    const std::string failure = std::strerror(errno);
    // A copy left standing would later be put back over the newer content: writable by its
    // group, it is no save's own any more.
    struct stat status {};
    const Descriptor copy(open_regular_copy(path, status));
    if (copy.get() < 0 || fchmod(copy.get(), (status.st_mode & 07777) | S_IWGRP) != 0) {
        return failure;
    }
    common::get_logger("settings_files")
        .warning("The file holds its whole content, but its kept copy %s could not be removed: %s; it is left "
                 "writable by its group, so that no load puts it back",
                 common::repr(path).c_str(), failure.c_str());
    return "";
}

int resolve_left_copy(int file, const struct stat& file_status, const std::string& target,
                      const std::string& shown_path) {
    Descriptor copy(open_kept_copy(target, file_status));
    if (copy.get() < 0) {
        return -1;
    }
    struct stat copy_status {};
    if (fstat(copy.get(), &copy_status) != 0) {
        throw_os_error(errno, shown_path);
    }
    // Put back and left standing, the copy would be put back again over every later save.
    if (!may_remove(kept_copy_path(target), copy_status)) {
        return copy.release();
    }
    if (!same_content(copy.get(), file, shown_path)) {
        overwrite_with(copy.get(), file, shown_path);
    }
    // Left standing, the copy holds what the file holds now: the next load finds nothing to do.
    if (const std::string failure = remove_kept_copy(target); !failure.empty()) {
        common::get_logger("settings_files")
            .warning("The file holds its whole content, but its kept copy %s could not be removed: %s",
                     common::repr(kept_copy_path(target)).c_str(), failure.c_str());
    }
    return -1;
}

}  // namespace settings_files
