#include "settings_files/pending_file_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "common/descriptor_posix.h"
#include "common/error.h"
#include "common/logging.h"
#include "common/repr.h"
#include "settings_files/file_calls_linux.h"
#include "settings_files/file_io_linux.h"
#include "settings_files/file_lock_linux.h"
#include "settings_files/kept_copy_linux.h"
#include "settings_files/pending_names.h"
#include "settings_files/platform_files.h"
#include "settings_files/user_namespace_linux.h"

namespace settings_files {

namespace {

using common::Descriptor;

// Only a regular file or a missing name may be replaced: a FIFO, a device or a socket would
// be swapped for a regular file. A regular file that this user could not open for writing
// stays as it is, with the failure that opening it would give (root may write a read-only
// file, as the system allows it). Answers the status of the file opened, for the file that takes
// its place: what a later look at the name finds may be another file. Nothing for a missing name.
std::optional<struct stat> check_replaceable(const std::string& target, const std::string& shown_path) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0) {
        return std::nullopt;  // missing, or unreachable: creating the temporary file reports it
    }
    if (S_ISDIR(status.st_mode)) {
        throw_os_error(EISDIR, shown_path);
    }
    if (!S_ISREG(status.st_mode)) {
        throw_not_regular_file(shown_path);
    }
    const Descriptor file(open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (file.get() < 0) {
        if (errno != ENOENT) {
            throw_os_error(errno, shown_path);
        }
        return std::nullopt;
    }
    if (fstat(file.get(), &status) != 0) {
        throw_os_error(errno, shown_path);
    }
    if (!S_ISREG(status.st_mode)) {
        throw_not_regular_file(shown_path);
    }
    return status;
}

// Whether the file at `target` is a mount point of its own, which no rename can replace.
bool stands_as_own_mount_point(const std::string& target) {
    const Descriptor file(open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return file.get() >= 0 && is_own_mount_point(file.get(), target);
}

// A kill between naming a temporary file and renaming it leaves the file behind; the next
// pending file of the same target removes such leftovers. Only those whose writer is gone:
// no process of its id runs, and nobody holds its lock.
void remove_left_temporaries(const std::string& target) {
    const std::string name = name_part(target);
    DIR* listing = opendir(folder_to_open(target).c_str());
    if (listing == nullptr) {
        return;  // creating the pending file reports why the folder cannot be used
    }
    const int folder_descriptor = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        std::optional<unsigned long> writer = temporary_writer(entry->d_name, name);
        if (!writer) {
            writer = temporary_writer(entry->d_name, kept_copy_name(name));
        }
        if (!writer || *writer > INT_MAX || static_cast<pid_t>(*writer) == getpid() ||
            kill(static_cast<pid_t>(*writer), 0) == 0 || errno != ESRCH) {
            continue;
        }
        const Descriptor left(
            openat(folder_descriptor, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        if (left.get() >= 0 && fstat(left.get(), &status) == 0 && S_ISREG(status.st_mode) &&
            flock(left.get(), LOCK_EX | LOCK_NB) == 0) {
            unlinkat(folder_descriptor, entry->d_name, 0);  // best effort: the save goes on
        }
    }
    closedir(listing);
}

// A write into the file in place by a user without root's rights clears its set-group-ID and
// set-user-ID bits: its owner gives them back; anybody else cannot.
void keep_special_bits(int file, const struct stat& before) {
    struct stat after {};
    if ((before.st_mode & (S_ISUID | S_ISGID)) != 0 && fstat(file, &after) == 0 &&
        (after.st_mode & 07777) != (before.st_mode & 07777) && after.st_uid == geteuid()) {
        fchmod(file, before.st_mode & 07777);  // best effort: the content is saved
    }
}

}  // namespace

LinuxPendingFile::LinuxPendingFile(const std::string& target, const struct stat* model, PendingTarget kind)
    : shown_path_(target), target_(kind == PendingTarget::followed ? resolved_target(target) : target), kind_(kind) {
    const std::optional<struct stat> old =
        kind == PendingTarget::followed ? check_replaceable(target_, shown_path_) : std::nullopt;
    model_ = model != nullptr ? std::optional<struct stat>(*model) : old;
    remove_left_temporaries(target_);
    // A file without a name until commit: a kill while it is written leaves nothing behind.
    descriptor_ = file_calls().open_file(folder_to_open(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, creation_mode());
    if (descriptor_ < 0) {
        // EOPNOTSUPP: a file system without unnamed files; EISDIR: a kernel without them.
        if (errno != EOPNOTSUPP && errno != EISDIR) {
            throw_os_error(errno, shown_path_);
        }
        make_named();
        return;
    }
    take_model();
}

LinuxPendingFile::~LinuxPendingFile() {
    if (!committed_ && !temporary_.empty()) {
        unlink(temporary_.c_str());
    }
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

void LinuxPendingFile::write(std::string_view bytes) {
    write_all(descriptor_, bytes, shown_path_);
}

void LinuxPendingFile::keep_times(const struct stat& source) {
    times_ = source;
}

void LinuxPendingFile::commit() {
    settle_metadata();
    if (fsync(descriptor_) != 0) {
        throw_os_error(errno, shown_path_);
    }
    // The name lives only from here to the rename below.
    if (temporary_.empty() && !name_temporary([this](const std::string& name) {
            return file_calls().name_file(descriptor_, name.c_str()) == 0;
        })) {
        move_to_named_file();
    }
    // Renamed while still open and locked, so no other writer takes it for a leftover.
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        // A file that is a mount point of its own, as a file a container gets from its host,
        // cannot be replaced: EBUSY within one file system, EXDEV across two, EPERM in a sticky
        // folder, where the rename is refused before the mount is looked at.
        const int failure = errno;
        if (kind_ != PendingTarget::followed || !stands_as_own_mount_point(target_)) {
            throw_os_error(failure, shown_path_);
        }
        write_in_place();
        return;
    }
    committed_ = true;
    // The bytes reached the disk at the fsync above: closing can lose nothing now.
    close(descriptor_);
    descriptor_ = -1;
    sync_folder(folder_part(target_));
}

int LinuxPendingFile::duplicate_descriptor() const {
    const int duplicate = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        throw_os_error(errno, shown_path_);
    }
    return duplicate;
}

// Writes the new content over the file itself, under the file's lock, only once a whole copy of
// its old content stands beside it, synced; the copy goes when the new content is on disk. A
// kill at any moment leaves either the copy, which the next load or save puts back, or the whole
// new file; a write that fails puts the old content back at once. Loads wait for the lock, so
// none reads a part of one content and a part of another.
void LinuxPendingFile::write_in_place() {
    // The temporary file only carries the content here, which its descriptor still reaches.
    if (unlink(temporary_.c_str()) != 0 && errno != ENOENT) {
        common::get_logger("settings_files")
            .warning("The temporary file %s could not be removed: %s", common::repr(temporary_).c_str(),
                     std::strerror(errno));
    }
    const Descriptor file(open(target_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0 || !lock_file(file.get(), FileLock::exclusive, shown_path_)) {
        throw_os_error(errno, shown_path_);
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0) {
        throw_os_error(errno, shown_path_);
    }
    if (const Descriptor left(resolve_left_copy(file.get(), status, target_, shown_path_)); left.get() >= 0) {
        throw common::OSError("The kept copy " + common::repr(kept_copy_path(target_)) +
                              " of an unfinished save cannot be removed by this user: " + common::repr(shown_path_) +
                              " is not saved");
    }
    const Descriptor copy(make_kept_copy(file.get(), status, target_, shown_path_));
    try {
        overwrite_with(descriptor_, file.get(), shown_path_);
        keep_special_bits(file.get(), status);
    } catch (...) {
        try {
            overwrite_with(copy.get(), file.get(), shown_path_);
            remove_kept_copy(target_);
        } catch (...) {
            // The copy stays, and the next load or save puts it back.
        }
        throw;
    }
    // A copy that still counts as a save's own would be put back over the new content by the next
    // load: the save is undone now instead, and fails.
    if (const std::string failure = remove_kept_copy(target_); !failure.empty()) {
        try {
            overwrite_with(copy.get(), file.get(), shown_path_);
        } catch (...) {
            // The copy stays, and the next load or save puts it back.
        }
        throw common::OSError("The kept copy " + common::repr(kept_copy_path(target_)) +
                              " could be neither removed nor made writable by its group: " + failure + "; " +
                              common::repr(shown_path_) + " keeps its old content and is not saved");
    }
    committed_ = true;
}

// A file that holds the model's content is as private as the saver can make it (0600), or as
// open as any new file when there is no model (0666 less the umask).
mode_t LinuxPendingFile::creation_mode() const {
    return model_ ? 0600 : 0666;
}

void LinuxPendingFile::make_named() {
    const bool made = name_temporary([this](const std::string& name) {
        descriptor_ =
            file_calls().open_file(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creation_mode());
        return descriptor_ >= 0;
    });
    if (!made) {
        throw_os_error(errno, shown_path_);
    }
    take_model();
}

// Runs before the first byte is written. A change of owner clears the set-user-ID and
// set-group-ID bits, so the permission bits come last.
void LinuxPendingFile::take_model() {
    // Tells a later pending file that this writer still lives.
    flock(descriptor_, LOCK_EX | LOCK_NB);
    if (!model_) {
        return;
    }
    // Inside a user namespace the overflow id may stand for somebody outside it, and giving the
    // file to it would give it to the namespace's own user of that id: the saver's id stays.
    const uid_t owner = may_be_unmapped_owner(model_->st_uid) ? static_cast<uid_t>(-1) : model_->st_uid;
    const gid_t group = may_be_unmapped_group(model_->st_gid) ? static_cast<gid_t>(-1) : model_->st_gid;
    // Only root may give a file away; a user may still give it a group they are in.
    if (fchown(descriptor_, owner, group) != 0 && fchown(descriptor_, static_cast<uid_t>(-1), group) != 0) {
        // Neither is allowed: the file stays the saver's, as any new file of theirs would.
    }
    mode_ = kept_mode(model_->st_mode & 07777);
    if (fchmod(descriptor_, *mode_) != 0) {
        // A file system without permission bits: the file stays as private as it was made.
        mode_.reset();
    }
}

// The model's permission bits, where the file has kept the model's owner and group. Where the
// saver's group took the model's place, it gets no more than others had, nor set-group-ID; where
// the saver took the owner's place, there is no set-user-ID.
mode_t LinuxPendingFile::kept_mode(mode_t mode) const {
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) {
        return mode & ~mode_t{S_ISUID | S_ISGID};
    }
    if (status.st_uid != model_->st_uid) {
        mode &= ~mode_t{S_ISUID};
    }
    if (status.st_gid != model_->st_gid) {
        mode = (mode & ~mode_t{S_ISGID | S_IRWXG}) | (mode & S_IRWXG & ((mode & S_IRWXO) << 3));
    }
    return mode;
}

// Once the last byte is written: a write by a user without root's rights clears set-group-ID
// (and set-user-ID) from the file, so they are given again; then the times.
void LinuxPendingFile::settle_metadata() {
    if (mode_ && (*mode_ & (S_ISUID | S_ISGID)) != 0 && fchmod(descriptor_, *mode_) != 0) {
        throw_os_error(errno, shown_path_);
    }
    apply_times();
}

// Gives the temporary file the first free name beside the target; `make` answers whether it
// made the file under the name, and leaves errno set when not. False when a name is refused
// for another reason than being taken.
bool LinuxPendingFile::name_temporary(const std::function<bool(const std::string&)>& make) {
    for (int attempt = 0;; ++attempt) {
        const std::string name = folder_part(target_) + temporary_name(name_part(target_),
                                                                       static_cast<unsigned long>(getpid()),
                                                                       unpredictable_number());
        if (make(name)) {
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
        if (attempt == 99) {
            throw_os_error(errno, shown_path_);
        }
    }
}

// An unnamed file that cannot be given a name (no /proc mounted, among other causes): its bytes
// move to a named one, which fails, if at all, with the named path's own failure.
void LinuxPendingFile::move_to_named_file() {
    const Descriptor unnamed(descriptor_);
    descriptor_ = -1;
    make_named();
    copy_from_start(unnamed.get(), descriptor_, shown_path_);
    settle_metadata();
    if (fsync(descriptor_) != 0) {
        throw_os_error(errno, shown_path_);
    }
}

void LinuxPendingFile::apply_times() {
    if (!times_) {
        return;
    }
    const struct timespec times[2] = {times_->st_atim, times_->st_mtim};
    if (futimens(descriptor_, times) != 0) {
        throw_os_error(errno, shown_path_);
    }
}

}  // namespace settings_files
